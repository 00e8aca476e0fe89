#pragma once

#include <QByteArray>
#include <QString>

namespace tolvane::AutostartEntry {

// The desktop's autostart entry (a desktop entry file) that runs `program` with `option`.
QByteArray text(const QString& program, const QString& option);

// `argument` as one argument of a desktop entry's Exec key: quoted where the format reserves a
// character, and escaped as the key's value.
QString execArgument(const QString& argument);

// Whether an autostart entry's `content` has the desktop start it: not switched off (Hidden, or
// GNOME's own switch).
bool startsProgram(const QByteArray& content);

} // namespace tolvane::AutostartEntry
