#include "platform/BrowserEngine.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cstdio>

namespace tolvane::BrowserEngine {

QStringList programSwitches() {
    QStringList switches{
        // A window in the notification area keeps receiving messages: the timers of a hidden
        // page run at full speed, instead of once a second at first and once a minute after
        // five minutes.
        QStringLiteral("--disable-background-timer-throttling"),
        // ... and its renderer keeps its priority instead of dropping to a lower one.
        QStringLiteral("--disable-renderer-backgrounding"),
        // The engine's own texts (menus, messages, form validation) in Chinese, whatever the
        // system's locale.
        QStringLiteral("--lang=zh-CN"),
    };
    if (runsWithoutSandbox())
        switches.append(QStringLiteral("--no-sandbox"));
    return switches;
}

void prepare() {
    const QString given = qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS");
    QStringList flags = given.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& wanted : programSwitches()) {
        const QString name = wanted.section(QLatin1Char('='), 0, 0);
        const bool overridden = std::any_of(flags.cbegin(), flags.cend(), [&](const QString& flag) {
            return flag.section(QLatin1Char('='), 0, 0) == name;
        });
        if (!overridden)
            flags.append(wanted);
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.join(QLatin1Char(' ')).toLocal8Bit());
    if (runsWithoutSandbox())
        std::fputs("tolvane: running as root, so the browser engine runs without its sandbox\n",
                   stderr);
}

} // namespace tolvane::BrowserEngine
