#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWebEngineScript>

class QWebEnginePage;

// The program's scripts in the pages of a window's own system (the notification bridge, the IE
// layer): read from the program's resources, filled in, and given to the pages of some origins
// only.
namespace tolvane::PageScripts {

// The origins as pages see them (location.origin): over http, and with `secure` over https too.
QStringList pageOrigins(const QList<QUrl>& origins, bool secure = true);
// The same as a JSON list, for a script.
QString originList(const QList<QUrl>& origins, bool secure = true);

// A script of the program's resources (":/browser/NAME", or the whole resource path) with its
// placeholders filled in.
QString text(const QString& name, const QList<QPair<QString, QString>>& values = {});

// A script for the pages of `origins` only (the engine matches each document's address).
QWebEngineScript forOrigins(const QString& name, const QList<QUrl>& origins, const QString& code,
                            QWebEngineScript::ScriptWorldId world, bool subFrames);

// Replaces the page's scripts named `names` by `scripts`.
void replace(QWebEnginePage* page, const QStringList& names, const QList<QWebEngineScript>& scripts);

} // namespace tolvane::PageScripts
