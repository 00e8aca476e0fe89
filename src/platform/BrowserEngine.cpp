#include "platform/BrowserEngine.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QtGlobal>

#include <algorithm>

namespace tolvane::BrowserEngine {

QStringList programSwitches() {
    QStringList switches;
    // Windows showing the same system share one renderer process instead of one each.
    switches.append(QStringLiteral("--process-per-site"));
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
    chooseGraphics(flags);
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
