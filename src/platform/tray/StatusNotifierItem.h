#pragma once

#include "platform/tray/DBusTrayTypes.h"
#include "platform/tray/TrayIconBackend.h"

#include <QDBusConnection>
#include <QPointer>
#include <QString>

class QDBusServiceWatcher;
class QMenu;

namespace tolvane {

class DBusMenuExporter;

// The icon as an item of a panel that hosts StatusNotifierItems (KDE Plasma, Xfce, LXQt, deepin,
// UKUI, Cinnamon, every Wayland session): on a session bus connection of its own, under the name
// org.kde.StatusNotifierItem-PID-N at /StatusNotifierItem, its menu at /MenuBar, registered with
// the panel's watcher, and again whenever a watcher appears (a panel restarted). A message next
// to it is a desktop notification.
class StatusNotifierItem final : public TrayIconBackend {
    Q_OBJECT

public:
    explicit StatusNotifierItem(QObject* parent = nullptr);
    ~StatusNotifierItem() override;

    void show(const QIcon& icon, const QString& caption, const QString& tip,
              QMenu* contextMenu) override;
    void hide() override;
    void setIcon(const QIcon& icon) override;
    void setToolTip(const QString& tip) override;
    void setNeedsAttention(bool attention) override;
    void showMessage(const QString& title, const QString& body) override;

    // The bus name the item is served under while it is shown.
    QString serviceName() const { return m_service; }

    // What the item's D-Bus interface reads and is told.
    const QString& caption() const { return m_caption; }
    const IconPixmaps& pixmaps() const { return m_pixmaps; }
    ItemToolTip toolTip() const;
    QString status() const;
    void contextMenu(int x, int y);

Q_SIGNALS:
    void iconChanged();
    void toolTipChanged();
    void statusChanged(const QString& status);

private:
    void registerWithWatcher();

    QString m_connectionName;
    QString m_service;
    IconPixmaps m_pixmaps;
    QString m_caption;
    QString m_tip;
    bool m_attention = false;
    QPointer<QMenu> m_menu;
    QDBusServiceWatcher* m_watcher = nullptr; // for a watcher that starts again
    quint32 m_message = 0;                    // the desktop notification next to the icon
};

} // namespace tolvane
