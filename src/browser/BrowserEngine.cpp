#include "browser/BrowserEngine.h"

#include "browser/PdfFontRules.h"
#include "net/ProxyRules.h"
#include "platform/log/ProgramLog.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QtGlobal>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>
#include <QtWebEngineCore/qtwebenginecoreversion.h>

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
    // The proxies the environment names, with exactly the exceptions the program's own fetch
    // makes, instead of the engine's own reading of the same variables.
    switches.append(ProxyRules::ofEnvironment().engineSwitches());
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
    chooseGraphics(flags);
    PdfFontRules::install(userStateFolder());
}

QString versionText() {
    return QStringLiteral("Qt WebEngine %1（Chromium %2）")
        .arg(QLatin1String(QTWEBENGINECORE_VERSION_STR),
             QLatin1String(qWebEngineChromiumVersion()));
}

void chooseGraphics(const QStringList& engineFlags) {
    if (engineFlags.contains(QStringLiteral("--disable-gpu"))) {
        // The engine draws in software, so the windows show its pictures as they are: loading
        // an OpenGL stack (a software rasteriser, as like as not) would only cost memory.
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, false);
        if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
            qputenv("QT_QUICK_BACKEND", "software");
        if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
            qputenv("QT_XCB_GL_INTEGRATION", "none");
        return;
    }
    // The engine and the windows share their OpenGL contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

} // namespace tolvane::BrowserEngine
