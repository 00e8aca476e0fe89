#include "platform/tray/StatusNotifierItem.h"

#include "platform/desktop/DesktopNotifier.h"
#include "platform/tray/DBusMenuExporter.h"
#include "platform/tray/StatusNotifierWatcher.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>

namespace tolvane {
namespace {

const QString ItemPath = QStringLiteral("/StatusNotifierItem");

// The item's interface on the bus, read from and reporting to the item.
class StatusNotifierItemAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconThemePath READ none)
    Q_PROPERTY(QString IconName READ none)
    Q_PROPERTY(tolvane::IconPixmaps IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ none)
    Q_PROPERTY(tolvane::IconPixmaps OverlayIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionIconName READ none)
    Q_PROPERTY(tolvane::IconPixmaps AttentionIconPixmap READ iconPixmap)
    Q_PROPERTY(QString AttentionMovieName READ none)
    Q_PROPERTY(tolvane::ItemToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)

public:
    explicit StatusNotifierItemAdaptor(StatusNotifierItem* item)
        : QDBusAbstractAdaptor(item), m_item(item) {
        connect(item, &StatusNotifierItem::iconChanged, this, [this] {
            Q_EMIT NewIcon();
            Q_EMIT NewAttentionIcon();
        });
        connect(item, &StatusNotifierItem::toolTipChanged, this,
                &StatusNotifierItemAdaptor::NewToolTip);
        connect(item, &StatusNotifierItem::statusChanged, this,
                &StatusNotifierItemAdaptor::NewStatus);
    }

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return QCoreApplication::applicationName(); }
    // The panel names the item by it where it lists its items as text (Plasma's hidden items).
    QString title() const { return m_item->caption(); }
    QString status() const { return m_item->status(); }
    int windowId() const { return 0; }
    QString none() const { return {}; }
    IconPixmaps iconPixmap() const { return m_item->pixmaps(); }
    IconPixmaps noPixmaps() const { return {}; }
    ItemToolTip toolTip() const { return m_item->toolTip(); }
    bool itemIsMenu() const { return false; }
    QDBusObjectPath menu() const { return QDBusObjectPath(DBusMenuExporter::Path); }

public Q_SLOTS:
    void Activate(int, int) { Q_EMIT m_item->gestured(TrayGesture::Click); }
    void SecondaryActivate(int, int) { Q_EMIT m_item->gestured(TrayGesture::MiddleClick); }
    void ContextMenu(int x, int y) { m_item->contextMenu(x, y); }
    void Scroll(int, const QString&) {}
    void ProvideXdgActivationToken(const QString& token) {
        Q_EMIT m_item->activationTokenProvided(token);
    }

Q_SIGNALS:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString& status);

private:
    StatusNotifierItem* m_item;
};

int nextItemNumber() {
    static int items = 0;
    return ++items;
}

} // namespace

StatusNotifierItem::StatusNotifierItem(QObject* parent) : TrayIconBackend(parent) {
    registerDBusTrayTypes();
}

StatusNotifierItem::~StatusNotifierItem() {
    hide();
}

void StatusNotifierItem::show(const QIcon& icon, const QString& caption, const QString& tip,
                              QMenu* contextMenu) {
    const int number = nextItemNumber();
    m_connectionName = QStringLiteral("tolvane-status-notifier-item-%1").arg(number);
    m_service = QStringLiteral("org.kde.StatusNotifierItem-%1-%2")
                    .arg(QCoreApplication::applicationPid())
                    .arg(number);
    m_pixmaps = iconPixmaps(icon);
    m_caption = caption;
    m_tip = tip;
    m_menu = contextMenu;
    // A connection of the item's own: each item is /StatusNotifierItem under its own name.
    QDBusConnection bus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName);
    new StatusNotifierItemAdaptor(this);
    bus.registerObject(ItemPath, this);
    new DBusMenuExporter(contextMenu, bus, this);
    bus.registerService(m_service);
    m_watcher = new QDBusServiceWatcher(StatusNotifierWatcher::Service, bus,
                                        QDBusServiceWatcher::WatchForRegistration, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceRegistered, this,
            &StatusNotifierItem::registerWithWatcher);
    registerWithWatcher();
}

void StatusNotifierItem::registerWithWatcher() {
    StatusNotifierWatcher::registerItem(QDBusConnection(m_connectionName), m_service);
}

void StatusNotifierItem::hide() {
    if (m_connectionName.isEmpty())
        return;
    if (m_message != 0)
        DesktopNotifier::instance().withdraw(std::exchange(m_message, 0));
    // The panel sees the item's name go at once, whoever still holds the connection.
    delete std::exchange(m_watcher, nullptr);
    QDBusConnection bus(m_connectionName);
    bus.unregisterService(m_service);
    bus.unregisterObject(ItemPath);
    bus.unregisterObject(DBusMenuExporter::Path);
    QDBusConnection::disconnectFromBus(std::exchange(m_connectionName, {}));
    m_service.clear();
}

void StatusNotifierItem::setIcon(const QIcon& icon) {
    m_pixmaps = iconPixmaps(icon);
    Q_EMIT iconChanged();
}

void StatusNotifierItem::setToolTip(const QString& tip) {
    m_tip = tip;
    Q_EMIT toolTipChanged();
}

void StatusNotifierItem::setNeedsAttention(bool attention) {
    if (attention == m_attention)
        return;
    m_attention = attention;
    Q_EMIT statusChanged(status());
}

void StatusNotifierItem::showMessage(const QString& title, const QString& body) {
    DesktopNotifier& notifier = DesktopNotifier::instance();
    if (m_message != 0)
        notifier.withdraw(m_message);
    const QPointer<StatusNotifierItem> self(this);
    m_message = notifier.show(
        title, body,
        [self](const ActivationToken& token) {
            if (self) {
                self->m_message = 0;
                if (!token.isEmpty())
                    Q_EMIT self->activationTokenProvided(token.value);
                Q_EMIT self->messageClicked();
            }
        },
        [self] {
            if (self)
                self->m_message = 0;
        });
}

ItemToolTip StatusNotifierItem::toolTip() const {
    // The panel shows the title above the text, and may read the text as markup.
    return {{}, {}, m_caption, m_tip.toHtmlEscaped()};
}

QString StatusNotifierItem::status() const {
    return m_attention ? QStringLiteral("NeedsAttention") : QStringLiteral("Active");
}

void StatusNotifierItem::contextMenu(int x, int y) {
    // On Wayland a menu pops up only over a window of the program's own, for the user's input
    // there; a panel's click is neither, and the compositor would end the program's connection.
    // Panels there read the exported menu instead.
    if (m_menu && QGuiApplication::platformName() != QLatin1String("wayland"))
        m_menu->popup(QPoint(x, y));
}

} // namespace tolvane

#include "StatusNotifierItem.moc"
