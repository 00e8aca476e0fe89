#pragma once

#include <QByteArray>
#include <QDBusArgument>
#include <QDBusVariant>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class QIcon;

namespace tolvane {

// The values a StatusNotifierItem and its exported menu (com.canonical.dbusmenu) carry over the
// session bus, with their D-Bus signatures.

// (iiay): one picture of the icon, its pixels ARGB32 in network byte order.
struct IconPixmap {
    int width = 0;
    int height = 0;
    QByteArray pixels;
};
using IconPixmaps = QList<IconPixmap>;

// (sa(iiay)ss): the item's tool tip.
struct ItemToolTip {
    QString iconName;
    IconPixmaps pixmaps;
    QString title;
    QString description;
};

// (ia{sv}av): a menu item with its properties and its children, each child a variant holding
// the same structure.
struct MenuLayout {
    int id = 0;
    QVariantMap properties;
    QList<MenuLayout> children;
};

// (ia{sv}): an item's properties.
struct MenuItemProperties {
    int id = 0;
    QVariantMap properties;
};
using MenuItemPropertiesList = QList<MenuItemProperties>;

// (ias): the names of properties an item no longer has.
struct MenuItemPropertyNames {
    int id = 0;
    QStringList names;
};
using MenuItemPropertyNamesList = QList<MenuItemPropertyNames>;

// (isvu): one event of a group sent to the menu.
struct MenuEvent {
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};
using MenuEventList = QList<MenuEvent>;

// The icon's pictures at the sizes panels ask for, as IconPixmap values.
IconPixmaps iconPixmaps(const QIcon& icon);

// Registers the types above with QtDBus (once; any thread).
void registerDBusTrayTypes();

QDBusArgument& operator<<(QDBusArgument& argument, const IconPixmap& pixmap);
const QDBusArgument& operator>>(const QDBusArgument& argument, IconPixmap& pixmap);
QDBusArgument& operator<<(QDBusArgument& argument, const ItemToolTip& tip);
const QDBusArgument& operator>>(const QDBusArgument& argument, ItemToolTip& tip);
QDBusArgument& operator<<(QDBusArgument& argument, const MenuLayout& layout);
const QDBusArgument& operator>>(const QDBusArgument& argument, MenuLayout& layout);
QDBusArgument& operator<<(QDBusArgument& argument, const MenuItemProperties& item);
const QDBusArgument& operator>>(const QDBusArgument& argument, MenuItemProperties& item);
QDBusArgument& operator<<(QDBusArgument& argument, const MenuItemPropertyNames& item);
const QDBusArgument& operator>>(const QDBusArgument& argument, MenuItemPropertyNames& item);
QDBusArgument& operator<<(QDBusArgument& argument, const MenuEvent& event);
const QDBusArgument& operator>>(const QDBusArgument& argument, MenuEvent& event);

} // namespace tolvane

Q_DECLARE_METATYPE(tolvane::IconPixmap)
Q_DECLARE_METATYPE(tolvane::ItemToolTip)
Q_DECLARE_METATYPE(tolvane::MenuLayout)
Q_DECLARE_METATYPE(tolvane::MenuItemProperties)
Q_DECLARE_METATYPE(tolvane::MenuItemPropertyNames)
Q_DECLARE_METATYPE(tolvane::MenuEvent)
