// Wayland sessions activate with an xdg-activation token, X11 ones with a startup id.
#include "platform/desktop/WindowActivation.h"

#include "platform/desktop/WaylandActivation.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <cstdint>

namespace tolvane {
namespace {

// A function of Qt's X11 connection by its name, as the type it has; null where there is none.
template <typename Function> Function x11Function(const char* name) {
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    // Qt hands each function out under one generic type.
    return native ? reinterpret_cast<Function>(reinterpret_cast<void (*)()>(
                        native->nativeResourceFunctionForIntegration(name)))
                  : nullptr;
}

// Tells Qt's X11 connection the launch the window comes from: its startup id (the desktop's
// launch feedback ends when the window shows) and the time in the id, with which the window
// manager weighs the activation against the user's latest input.
void takeStartupId(const QString& startupId) {
    if (auto set = x11Function<void (*)(const char*)>("setstartupid"))
        set(startupId.toLatin1().constData());
    const QRegularExpressionMatch time =
        QRegularExpression(QStringLiteral("_TIME(\\d+)$")).match(startupId);
    if (auto set = x11Function<void (*)(QScreen*, std::uint32_t)>("setapptime");
        set && time.hasMatch())
        set(QGuiApplication::primaryScreen(), time.captured(1).toUInt());
}

} // namespace

void WindowActivation::bringForward(QWidget* window, const ActivationToken& token) {
    window->raise();
    QWindow* shown = window->windowHandle();
    if (QGuiApplication::platformName() == QLatin1String("wayland") && shown) {
        if (token.kind == ActivationToken::Kind::Wayland && WaylandActivation::isAvailable()) {
            WaylandActivation::activate(shown, token.value);
            return;
        }
        // Without a token Qt tries what it can (a token of its own while the program has the
        // focus); where that is refused, the window asks for the user's attention.
        WaylandActivation::whenShown(shown, [window = QPointer<QWidget>(window)] {
            if (!window)
                return;
            window->activateWindow();
            QApplication::alert(window);
        });
        return;
    }
    if (token.kind == ActivationToken::Kind::X11 &&
        QGuiApplication::platformName() == QLatin1String("xcb"))
        takeStartupId(token.value);
    window->activateWindow();
}

} // namespace tolvane
