#include "platform/desktop/WaylandActivation.h"

#include "xdg-activation-v1-client-protocol.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client.h>

#include <cstring>
#include <utility>

namespace tolvane {
namespace {

wl_display* programDisplay() {
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    return native ? static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"))
                  : nullptr;
}

wl_surface* surfaceOf(QWindow* window) {
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    return native && window->handle()
               ? static_cast<wl_surface*>(native->nativeResourceForWindow("surface", window))
               : nullptr;
}

void announced(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    if (std::strcmp(interface, xdg_activation_v1_interface.name) == 0)
        *static_cast<xdg_activation_v1**>(data) = static_cast<xdg_activation_v1*>(
            wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
}

void withdrawn(void*, wl_registry*, uint32_t) {}

const wl_registry_listener RegistryListener{announced, withdrawn};

// The compositor's xdg_activation_v1 on `display`, bound once, on an event queue of its own so
// that Qt's queue never sees our objects; null when the compositor has none.
xdg_activation_v1* activationOn(wl_display* display) {
    static wl_display* boundOn = nullptr;
    static xdg_activation_v1* activation = nullptr;
    if (display == boundOn)
        return activation;
    boundOn = display;
    wl_event_queue* queue = wl_display_create_queue(display); // kept: the object lives on it
    auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
    wl_registry* registry = wl_display_get_registry(wrapper);
    wl_proxy_wrapper_destroy(wrapper);
    wl_registry_add_listener(registry, &RegistryListener, &activation);
    wl_display_roundtrip_queue(display, queue);
    wl_registry_destroy(registry);
    return activation;
}

bool sendActivation(QWindow* window, const QString& token) {
    wl_display* display = programDisplay();
    wl_surface* surface = surfaceOf(window);
    xdg_activation_v1* activation = display ? activationOn(display) : nullptr;
    if (!surface || !activation)
        return false;
    xdg_activation_v1_activate(activation, token.toLatin1().constData(), surface);
    wl_display_flush(display);
    return true;
}

// Runs a function once the compositor shows a window: a compositor ignores an activation of a
// surface it does not show yet, and a token counts once.
class WhenShown final : public QObject {
public:
    WhenShown(QWindow* window, std::function<void()> then)
        : QObject(window), m_window(window), m_then(std::move(then)) {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_window && event->type() == QEvent::Expose && m_window->isExposed()) {
            m_window->removeEventFilter(this);
            // The window draws its first picture while it handles the event; the compositor
            // shows the surface once that is committed.
            QTimer::singleShot(0, this, [this] {
                m_then();
                deleteLater();
            });
        }
        return false;
    }

private:
    QWindow* m_window;
    std::function<void()> m_then;
};

} // namespace

bool WaylandActivation::isAvailable() {
    wl_display* display = programDisplay();
    return display && activationOn(display);
}

void WaylandActivation::whenShown(QWindow* window, std::function<void()> then) {
    if (window->isExposed())
        then();
    else
        new WhenShown(window, std::move(then));
}

void WaylandActivation::activate(QWindow* window, const QString& token) {
    whenShown(window, [window, token] { sendActivation(window, token); });
}

} // namespace tolvane
