#pragma once

#include "platform/tray/DBusTrayTypes.h"

#include <QHash>
#include <QObject>
#include <QPointer>

class QAction;
class QDBusConnection;
class QMenu;

namespace tolvane {

// A menu of the program's own as a desktop panel reads it over the session bus
// (com.canonical.dbusmenu): the items of the menu with their labels, enabled and shown as the
// menu has them, numbered from 1 (0 is the menu itself); a click the panel reports triggers the
// item. The export follows the menu's items as they change.
class DBusMenuExporter final : public QObject {
    Q_OBJECT

public:
    static inline const QString Path = QStringLiteral("/MenuBar");

    // Exports `menu` at Path on `bus`; nothing without a menu.
    DBusMenuExporter(QMenu* menu, QDBusConnection bus, QObject* parent = nullptr);

    // The menu under `parentId` down to `depth` levels (-1: all), with the properties named
    // (all when none are); the id alone for an unknown id.
    MenuLayout layout(int parentId, int depth, const QStringList& names) const;
    MenuItemProperties properties(int id, const QStringList& names) const;
    bool knows(int id) const;
    // The panel's event `eventId` on item `id`; only "clicked" does something.
    void panelEvent(int id, const QString& eventId);
    uint revision() const { return m_revision; }

Q_SIGNALS:
    void layoutUpdated(uint revision, int parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int idOf(QAction* action);
    void changed();

    QPointer<QMenu> m_menu;
    QHash<QAction*, int> m_ids;
    QHash<int, QPointer<QAction>> m_actions;
    int m_lastId = 0;
    uint m_revision = 1;
};

} // namespace tolvane
