// Qt shows a tray message in one of two ways on Linux: through the desktop's notification
// service when a StatusNotifier host runs (the body is markup there when the service reads
// markup; the summary never is), else in a balloon of its own whose labels take any text that
// looks like markup for markup.
#include "platform/tray/TrayMessage.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTextDocument>

namespace tolvane::TrayMessage {
namespace {

// Asked once, as Qt itself asks when it makes the icon.
bool throughNotificationService() {
    static const bool service = [] {
        const QDBusConnection bus = QDBusConnection::sessionBus();
        return bus.isConnected() && bus.interface() &&
               bus.interface()
                   ->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher"))
                   .value();
    }();
    return service;
}

QString forBalloon(const QString& text) {
    // Marked as rich text that says exactly the plain text.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

} // namespace

QString title(const QString& text) {
    return throughNotificationService() ? text : forBalloon(text);
}

QString body(const QString& text) {
    return throughNotificationService() ? text.toHtmlEscaped() : forBalloon(text);
}

} // namespace tolvane::TrayMessage
