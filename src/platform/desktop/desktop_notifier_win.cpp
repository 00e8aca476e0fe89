// Windows shows a program's notifications as balloons of a notification icon: a hidden
// window gets one shown for as long as its notification is on screen.
#include "platform/desktop/DesktopNotifier.h"

#include <QApplication>
#include <QHash>
#include <QSystemTrayIcon>
#include <QTimer>

namespace tolvane {
namespace {

class BalloonNotifier final : public DesktopNotifier {
public:
    Handle show(const QString& title, const QString& body, Clicked clicked,
                std::function<void()> dismissed) override {
        if (!QSystemTrayIcon::isSystemTrayAvailable())
            return 0;
        const Handle handle = ++m_last;
        auto* icon = new QSystemTrayIcon(QApplication::windowIcon());
        m_icons.insert(handle, icon);
        QObject::connect(icon, &QSystemTrayIcon::messageClicked, icon,
                         [this, handle, clicked = std::move(clicked)] {
                             withdraw(handle);
                             clicked({});
                         });
        icon->show();
        icon->showMessage(title, body, QSystemTrayIcon::Information);
        // Windows tells nobody when a balloon fades away unclicked.
        QTimer::singleShot(60'000, icon, [this, handle, dismissed = std::move(dismissed)] {
            withdraw(handle);
            dismissed();
        });
        return handle;
    }

    void withdraw(Handle handle) override {
        if (QSystemTrayIcon* icon = m_icons.take(handle)) {
            icon->hide();
            icon->deleteLater();
        }
    }

private:
    Handle m_last = 0;
    QHash<Handle, QSystemTrayIcon*> m_icons;
};

} // namespace

DesktopNotifier& DesktopNotifier::instance() {
    static BalloonNotifier notifier;
    return notifier;
}

} // namespace tolvane
