#include "browser/PageScripts.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QWebEnginePage>
#include <QWebEngineScriptCollection>

#include <algorithm>

namespace tolvane::PageScripts {
namespace {

// The origin as a page over `scheme` sees it: "scheme://host[:port]".
QString originOver(const QUrl& origin, const QString& scheme, int defaultPort) {
    QUrl seen;
    seen.setScheme(scheme);
    seen.setHost(origin.host());
    const int port = origin.port(origin.scheme() == QLatin1String("https") ? 443 : 80);
    if (port != defaultPort)
        seen.setPort(port);
    return seen.toString(QUrl::FullyEncoded);
}

} // namespace

QStringList pageOrigins(const QList<QUrl>& origins, bool secure) {
    QStringList list;
    for (const QUrl& origin : origins) {
        list.append(originOver(origin, QStringLiteral("http"), 80));
        if (secure)
            list.append(originOver(origin, QStringLiteral("https"), 443));
    }
    return list;
}

QString originList(const QList<QUrl>& origins, bool secure) {
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(pageOrigins(origins, secure)))
                                 .toJson(QJsonDocument::Compact));
}

QString text(const QString& name, const QList<QPair<QString, QString>>& values) {
    QFile file(name.startsWith(QLatin1Char(':')) ? name : QStringLiteral(":/browser/") + name);
    QString code = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    for (const auto& [placeholder, value] : values)
        code.replace(placeholder, value);
    return code;
}

QWebEngineScript forOrigins(const QString& name, const QList<QUrl>& origins, const QString& code,
                            QWebEngineScript::ScriptWorldId world, bool subFrames) {
    QString header = QStringLiteral("// ==UserScript==\n");
    for (const QString& origin : pageOrigins(origins))
        header += QStringLiteral("// @include ") + origin + QStringLiteral("/*\n");
    header += QStringLiteral("// ==/UserScript==\n");
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(header + code);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(world);
    script.setRunsOnSubFrames(subFrames);
    return script;
}

void replace(QWebEnginePage* page, const QStringList& names,
             const QList<QWebEngineScript>& scripts) {
    QWebEngineScriptCollection& collection = page->scripts();
    QList<QWebEngineScript> present;
    for (const QString& name : names)
        present += collection.find(name);
    if (present.size() == scripts.size() &&
        std::is_permutation(present.cbegin(), present.cend(), scripts.cbegin()))
        return;
    for (const QString& name : names)
        for (const QWebEngineScript& script : collection.find(name))
            collection.remove(script);
    for (const QWebEngineScript& script : scripts)
        collection.insert(script);
}

} // namespace tolvane::PageScripts
