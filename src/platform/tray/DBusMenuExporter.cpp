#include "platform/tray/DBusMenuExporter.h"

#include <QAction>
#include <QActionEvent>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QMenu>
#include <QTimer>

namespace tolvane {
namespace {

// The menu's interface on the bus; every call goes to the exporter.
class DBusMenuAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

public:
    explicit DBusMenuAdaptor(DBusMenuExporter* exporter)
        : QDBusAbstractAdaptor(exporter), m_exporter(exporter) {
        connect(exporter, &DBusMenuExporter::layoutUpdated, this, &DBusMenuAdaptor::LayoutUpdated);
    }

    uint version() const { return 3; }
    QString textDirection() const { return QStringLiteral("ltr"); }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

public Q_SLOTS:
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                   tolvane::MenuLayout& layout) {
        layout = m_exporter->layout(parentId, recursionDepth, propertyNames);
        return m_exporter->revision();
    }
    QList<tolvane::MenuItemProperties> GetGroupProperties(const QList<int>& ids,
                                                          const QStringList& propertyNames) {
        MenuItemPropertiesList items;
        for (const int id : ids)
            if (m_exporter->knows(id))
                items.append(m_exporter->properties(id, propertyNames));
        return items;
    }
    QDBusVariant GetProperty(int id, const QString& name) {
        return QDBusVariant(m_exporter->properties(id, {name}).properties.value(name));
    }
    void Event(int id, const QString& eventId, const QDBusVariant&, uint) {
        m_exporter->panelEvent(id, eventId);
    }
    QList<int> EventGroup(const QList<tolvane::MenuEvent>& events) {
        QList<int> unknown;
        for (const MenuEvent& event : events) {
            if (m_exporter->knows(event.id))
                m_exporter->panelEvent(event.id, event.eventId);
            else
                unknown.append(event.id);
        }
        return unknown;
    }
    bool AboutToShow(int) { return false; }
    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors) {
        for (const int id : ids)
            if (!m_exporter->knows(id))
                idErrors.append(id);
        return {};
    }

Q_SIGNALS:
    void ItemsPropertiesUpdated(const QList<tolvane::MenuItemProperties>& updated,
                                const QList<tolvane::MenuItemPropertyNames>& removed);
    void LayoutUpdated(uint revision, int parent);
    void ItemActivationRequested(int id, uint timestamp);

private:
    DBusMenuExporter* m_exporter;
};

QVariantMap only(QVariantMap properties, const QStringList& names) {
    if (names.isEmpty())
        return properties;
    for (auto it = properties.begin(); it != properties.end();)
        it = names.contains(it.key()) ? std::next(it) : properties.erase(it);
    return properties;
}

// The label as dbusmenu writes it: "_" before the access key instead of "&", a "_" doubled.
QString labelOf(const QAction* action) {
    QString label;
    const QString text = action->text();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) {
            ++i;
            label +=
                text[i] == QLatin1Char('&') ? QStringLiteral("&") : QStringLiteral("_") + text[i];
        } else if (text[i] == QLatin1Char('_')) {
            label += QStringLiteral("__");
        } else {
            label += text[i];
        }
    }
    return label;
}

} // namespace

DBusMenuExporter::DBusMenuExporter(QMenu* menu, QDBusConnection bus, QObject* parent)
    : QObject(parent), m_menu(menu) {
    registerDBusTrayTypes();
    if (!menu)
        return;
    new DBusMenuAdaptor(this);
    bus.registerObject(Path, this);
    menu->installEventFilter(this);
    for (QAction* action : menu->actions())
        idOf(action);
}

int DBusMenuExporter::idOf(QAction* action) {
    const auto known = m_ids.constFind(action);
    if (known != m_ids.constEnd())
        return *known;
    const int id = ++m_lastId;
    m_ids.insert(action, id);
    m_actions.insert(id, action);
    connect(action, &QAction::changed, this, &DBusMenuExporter::changed);
    return id;
}

bool DBusMenuExporter::knows(int id) const {
    return id == 0 || m_actions.value(id);
}

MenuItemProperties DBusMenuExporter::properties(int id, const QStringList& names) const {
    QVariantMap properties;
    if (id == 0) {
        properties.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    } else if (const QAction* action = m_actions.value(id)) {
        if (action->isSeparator()) {
            properties.insert(QStringLiteral("type"), QStringLiteral("separator"));
        } else {
            properties.insert(QStringLiteral("label"), labelOf(action));
            properties.insert(QStringLiteral("enabled"), action->isEnabled());
        }
        properties.insert(QStringLiteral("visible"), action->isVisible());
    }
    return {id, only(properties, names)};
}

MenuLayout DBusMenuExporter::layout(int parentId, int depth, const QStringList& names) const {
    MenuLayout layout{parentId, properties(parentId, names).properties, {}};
    // The menu is flat: only the menu itself has children.
    if (parentId != 0 || depth == 0 || !m_menu)
        return layout;
    for (QAction* action : m_menu->actions())
        if (const int id = m_ids.value(action))
            layout.children.append({id, properties(id, names).properties, {}});
    return layout;
}

void DBusMenuExporter::panelEvent(int id, const QString& eventId) {
    if (eventId != QLatin1String("clicked"))
        return;
    // After the answer to the panel: an item may end the program.
    if (QAction* action = m_actions.value(id); action && action->isEnabled())
        QTimer::singleShot(0, action, [action] { action->trigger(); });
}

bool DBusMenuExporter::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_menu &&
        (event->type() == QEvent::ActionAdded || event->type() == QEvent::ActionRemoved)) {
        QAction* action = static_cast<QActionEvent*>(event)->action();
        if (event->type() == QEvent::ActionAdded) {
            idOf(action);
        } else {
            // An item that left the menu is gone for the panel, and its number with it.
            m_actions.remove(m_ids.take(action));
            action->disconnect(this);
        }
        changed();
    }
    return QObject::eventFilter(watched, event);
}

void DBusMenuExporter::changed() {
    Q_EMIT layoutUpdated(++m_revision, 0);
}

} // namespace tolvane

#include "DBusMenuExporter.moc"
