#pragma once

#include <QString>

class QDBusConnection;

namespace tolvane::StatusNotifierWatcher {

// The panel's registry of StatusNotifierItems on the session bus.
inline const QString Service = QStringLiteral("org.kde.StatusNotifierWatcher");
inline const QString Path = QStringLiteral("/StatusNotifierWatcher");
inline const QString Interface = QStringLiteral("org.kde.StatusNotifierWatcher");

// Whether a watcher runs and a host (a panel that shows the items) has registered with it. Asks
// the bus, waiting at most a second for a watcher that hangs.
bool hasHost();

// Asks the watcher, from `bus`, to show the item that `bus` serves under `service`; nothing is
// waited for.
void registerItem(const QDBusConnection& bus, const QString& service);

} // namespace tolvane::StatusNotifierWatcher
