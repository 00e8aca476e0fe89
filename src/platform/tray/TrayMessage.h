#pragma once

#include <QString>

namespace tolvane::TrayMessage {

// A page's text as the notification area's message renders it so that it shows as the same
// plain text, never as markup: what a desktop reads as markup is escaped there.
QString title(const QString& text);
QString body(const QString& text);

} // namespace tolvane::TrayMessage
