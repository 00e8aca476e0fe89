#include "core/LogAreas.h"

#include <QRegularExpression>

namespace tolvane::log {

Q_LOGGING_CATEGORY(program, "tolvane.program", QtInfoMsg)
Q_LOGGING_CATEGORY(startup, "tolvane.startup", QtInfoMsg)
Q_LOGGING_CATEGORY(recovery, "tolvane.recovery", QtInfoMsg)
Q_LOGGING_CATEGORY(certificates, "tolvane.certificates", QtInfoMsg)
Q_LOGGING_CATEGORY(proxy, "tolvane.proxy", QtInfoMsg)
Q_LOGGING_CATEGORY(renderer, "tolvane.renderer", QtInfoMsg)
Q_LOGGING_CATEGORY(downloads, "tolvane.downloads", QtInfoMsg)
Q_LOGGING_CATEGORY(limits, "tolvane.limits", QtInfoMsg)
Q_LOGGING_CATEGORY(notifications, "tolvane.notifications", QtInfoMsg)
Q_LOGGING_CATEGORY(updates, "tolvane.updates", QtInfoMsg)
Q_LOGGING_CATEGORY(compat, "tolvane.compat", QtInfoMsg)

QString safeAddress(const QString& address) {
    // The query and the fragment go first, whatever the text is: they may hold a form's values.
    QString text = address.left(address.indexOf(QRegularExpression(QStringLiteral("[?#]"))));
    // A user name and password before the host ("http://user:secret@host/"), also where the
    // text does not parse as an address.
    const qsizetype scheme = text.indexOf(QLatin1String("://"));
    const qsizetype hostStart = scheme >= 0 ? scheme + 3 : 0;
    const qsizetype pathStart = text.indexOf(QLatin1Char('/'), hostStart);
    const qsizetype at = text.mid(hostStart, pathStart >= 0 ? pathStart - hostStart : -1)
                             .lastIndexOf(QLatin1Char('@'));
    if (at >= 0)
        text.remove(hostStart, at + 1);
    return text;
}

} // namespace tolvane::log
