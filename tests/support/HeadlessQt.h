#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <unistd.h>

namespace tolvane::test {

// Call before the QApplication is made. Windows go to Qt's offscreen platform unless a display
// is asked for explicitly, and the browser engine, which refuses to start its sandbox as root,
// starts without it when the tests run as root.
inline void prepareHeadlessQt() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
}

} // namespace tolvane::test
