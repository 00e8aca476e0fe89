#include "platform/session/SystemEvents.h"

#include <QCoreApplication>
#include <QNetworkInformation>

namespace tolvane {

SystemEvents& SystemEvents::instance() {
    static SystemEvents* const events = new SystemEvents(QCoreApplication::instance());
    return *events;
}

SystemEvents::SystemEvents(QObject* parent) : QObject(parent) {
    connect(new ResumeWatch(this), &ResumeWatch::resumed, this, &SystemEvents::resumed);
    // Without a backend for the desktop (no NetworkManager) nothing tells of the network, and
    // the retries keep their schedule.
    if (!QNetworkInformation::loadDefaultBackend())
        return;
    QNetworkInformation* network = QNetworkInformation::instance();
    connect(network, &QNetworkInformation::reachabilityChanged, this,
            [this](QNetworkInformation::Reachability reachability) {
                if (reachability != QNetworkInformation::Reachability::Disconnected)
                    Q_EMIT networkChanged();
            });
    connect(network, &QNetworkInformation::transportMediumChanged, this,
            [this] { Q_EMIT networkChanged(); });
}

} // namespace tolvane
