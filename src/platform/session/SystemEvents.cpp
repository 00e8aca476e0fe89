#include "platform/session/SystemEvents.h"

#include "core/LogAreas.h"

#include <QCoreApplication>
#include <QNetworkInformation>

namespace tolvane {

SystemEvents& SystemEvents::instance() {
    static SystemEvents* const events = new SystemEvents(QCoreApplication::instance());
    return *events;
}

SystemEvents::SystemEvents(QObject* parent) : QObject(parent) {
    connect(new ResumeWatch(this), &ResumeWatch::resumed, this, [this] {
        qCInfo(log::recovery, "the computer woke from sleep");
        Q_EMIT resumed();
    });
    // Without a backend for the desktop (no NetworkManager) nothing tells of the network, and
    // the retries keep their schedule.
    if (!QNetworkInformation::loadDefaultBackend())
        return;
    QNetworkInformation* network = QNetworkInformation::instance();
    connect(network, &QNetworkInformation::reachabilityChanged, this,
            [this](QNetworkInformation::Reachability reachability) {
                if (reachability != QNetworkInformation::Reachability::Disconnected) {
                    qCInfo(log::recovery, "the network came back or changed");
                    Q_EMIT networkChanged();
                }
            });
    connect(network, &QNetworkInformation::transportMediumChanged, this, [this] {
        qCInfo(log::recovery, "the network's medium changed");
        Q_EMIT networkChanged();
    });
}

} // namespace tolvane
