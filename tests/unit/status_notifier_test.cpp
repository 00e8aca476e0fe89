// The notification area's icon on a panel that hosts StatusNotifierItems, on a session bus of
// the test's own (ctest runs this under dbus-run-session): the test plays the panel, with a
// watcher on a thread of its own and calls to the item as a host makes them.
#include "platform/tray/BadgePainter.h"
#include "platform/tray/DBusTrayTypes.h"
#include "platform/tray/TrayGesture.h"
#include "platform/tray/TrayIcon.h"

#include <QApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QMenu>
#include <QMutex>
#include <QPainter>
#include <QPixmap>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>

using namespace tolvane;

TEST(TrayGestures, WhatBringsTheWindowBack) {
    using G = TrayGesture;
    using K = TrayKind;
    using R = TrayResponse;
    using I = IconState;
    const struct {
        K kind;
        G gesture;
        I icon;
        R response;
    } cases[] = {
        // A StatusNotifier panel has no double click: its click (Activate) is the gesture, and
        // the icon stays until the double click it may be the first click of is over.
        {K::StatusNotifier, G::Click, I::Shown, R::RestoreLeaving},
        {K::StatusNotifier, G::MiddleClick, I::Shown, R::Nothing},
        {K::StatusNotifier, G::DoubleClick, I::Shown, R::Nothing},
        // The second Activate of a double click comes while the icon is leaving (or gone).
        {K::StatusNotifier, G::Click, I::Leaving, R::Nothing},
        {K::StatusNotifier, G::Click, I::Gone, R::Nothing},
        // Windows and XEmbed trays keep the double click; the icon goes at once.
        {K::XEmbed, G::DoubleClick, I::Shown, R::Restore},
        {K::XEmbed, G::Click, I::Shown, R::Nothing},
        {K::XEmbed, G::MiddleClick, I::Shown, R::Nothing},
        {K::XEmbed, G::DoubleClick, I::Gone, R::Nothing},
        {K::Windows, G::DoubleClick, I::Shown, R::Restore},
        {K::Windows, G::Click, I::Shown, R::Nothing},
        {K::Windows, G::MiddleClick, I::Shown, R::Nothing},
        {K::None, G::DoubleClick, I::Shown, R::Nothing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << ", gesture " << int(c.gesture)
                                        << ", icon " << int(c.icon));
        EXPECT_EQ(respondTo(c.kind, c.gesture, c.icon), c.response);
    }
}

namespace {

const QString WatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString ItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString MenuInterface = QStringLiteral("com.canonical.dbusmenu");
const QString Caption = QStringLiteral("KelvraW4客户端");
const QString Tip = QStringLiteral("Kelvra客户端仍在运行，双击图标可恢复窗口");

// The panel's watcher, with a host registered, recording the items that register.
class Watcher final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

public:
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const {
        QMutexLocker lock(&m_mutex);
        return m_items;
    }

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString& service) {
        QMutexLocker lock(&m_mutex);
        m_items.append(service);
    }
    void RegisterStatusNotifierHost(const QString&) {}

private:
    mutable QMutex m_mutex;
    QStringList m_items;
};

// The watcher on a connection and a thread of its own, so that the item's blocking questions
// to it are answered while the test's thread waits.
class Panel {
public:
    Panel() {
        m_thread.start();
        m_watcher.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            &m_watcher,
            [this] {
                QDBusConnection bus =
                    QDBusConnection::connectToBus(QDBusConnection::SessionBus, Name);
                bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &m_watcher,
                                   QDBusConnection::ExportAllSlots |
                                       QDBusConnection::ExportAllProperties);
                bus.registerService(WatcherService);
            },
            Qt::BlockingQueuedConnection);
    }
    ~Panel() {
        QMetaObject::invokeMethod(
            &m_watcher,
            [] {
                QDBusConnection(Name).unregisterService(WatcherService);
                QDBusConnection::disconnectFromBus(Name);
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    QStringList items() const { return m_watcher.items(); }

private:
    static inline const QString Name = QStringLiteral("test-panel");
    QThread m_thread;
    Watcher m_watcher;
};

// A host's call to an object of this process, answered while the events of this thread run.
QDBusMessage call(const QString& service, const QString& path, const QString& interface,
                  const QString& method, const QVariantList& arguments = {}) {
    static QDBusConnection host =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("test-host"));
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    QDBusPendingCallWatcher pending(host.asyncCall(message));
    const QDeadlineTimer deadline(5000);
    while (!pending.isFinished() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return pending.reply();
}

QVariant property(const QString& service, const QString& name) {
    const QDBusMessage answer = call(service, QStringLiteral("/StatusNotifierItem"),
                                     QStringLiteral("org.freedesktop.DBus.Properties"),
                                     QStringLiteral("Get"), {ItemInterface, name});
    return answer.arguments().value(0).value<QDBusVariant>().variant();
}

template <typename T> T propertyAs(const QString& service, const QString& name) {
    return qdbus_cast<T>(property(service, name));
}

void itemCall(const QString& service, const QString& method, const QVariantList& arguments) {
    call(service, QStringLiteral("/StatusNotifierItem"), ItemInterface, method, arguments);
    QCoreApplication::processEvents();
}

bool waitFor(const std::function<bool()>& condition) {
    const QDeadlineTimer deadline(5000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

QIcon plainPicture() {
    QPixmap pixmap(32, 32);
    pixmap.fill(QColor(0x12, 0x34, 0x56));
    return QIcon(pixmap);
}

// The pixel at (x, y) of the item's 32-pixel picture, as the panel reads it (A, R, G, B bytes).
QRgb pixelOf(const IconPixmaps& pixmaps, int x, int y) {
    for (const IconPixmap& pixmap : pixmaps)
        if (pixmap.width == 32 && pixmap.pixels.size() == 32 * 32 * 4) {
            const auto* bytes =
                reinterpret_cast<const uchar*>(pixmap.pixels.constData()) + (y * 32 + x) * 4;
            return qRgba(bytes[1], bytes[2], bytes[3], bytes[0]);
        }
    return 0;
}

class StatusNotifierIcon : public testing::Test {
protected:
    void SetUp() override {
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus (run under dbus-run-session)";
        for (const QString& caption : {QStringLiteral("重新开始"), QStringLiteral("试用登录")})
            menu.addAction(caption);
        menu.addSeparator();
        close = menu.addAction(QStringLiteral("关闭"));
    }

    // The icon shown on the panel; its service name on the bus.
    QString showIcon() {
        const qsizetype before = panel->items().size();
        icon.show(plainPicture(), Caption, Tip, &menu);
        EXPECT_EQ(icon.kind(), TrayKind::StatusNotifier);
        EXPECT_TRUE(waitFor([&] { return panel->items().size() > before; }));
        return panel->items().value(before);
    }

    QMenu menu;
    QAction* close = nullptr;
    std::optional<Panel> panel{std::in_place};
    TrayIcon icon;
};

} // namespace

TEST_F(StatusNotifierIcon, ShowsItsPictureTipAndCountOnTheItem) {
    const QString service = showIcon();
    EXPECT_TRUE(service.startsWith(
        QStringLiteral("org.kde.StatusNotifierItem-%1-").arg(QCoreApplication::applicationPid())));
    EXPECT_EQ(property(service, QStringLiteral("Status")).toString(), QStringLiteral("Active"));
    EXPECT_EQ(property(service, QStringLiteral("ItemIsMenu")).toBool(), false);
    EXPECT_EQ(propertyAs<QDBusObjectPath>(service, QStringLiteral("Menu")).path(),
              QStringLiteral("/MenuBar"));
    // The tip's title names the window's system, above the tip's text; so does the item's title.
    const ItemToolTip tip = propertyAs<ItemToolTip>(service, QStringLiteral("ToolTip"));
    EXPECT_EQ(tip.title, Caption);
    EXPECT_EQ(tip.description, Tip);
    EXPECT_EQ(property(service, QStringLiteral("Title")).toString(), Caption);
    // ARGB in network byte order, as the panel reads it.
    EXPECT_EQ(pixelOf(propertyAs<IconPixmaps>(service, QStringLiteral("IconPixmap")), 1, 30),
              qRgba(0x12, 0x34, 0x56, 0xff));

    // The count: a red disc at the top right, and the tip that tells it.
    icon.setBadge(Badge::count(3), QStringLiteral("W4系统：3 条新消息"));
    const IconPixmaps badged = propertyAs<IconPixmaps>(service, QStringLiteral("IconPixmap"));
    const QRect disc = BadgePainter::discRect(Badge::count(3), 32);
    int red = 0;
    for (int y = disc.top(); y <= disc.bottom(); ++y)
        for (int x = disc.left(); x <= disc.right(); ++x)
            red += pixelOf(badged, x, y) == BadgePainter::discColor().rgba();
    EXPECT_GT(red, disc.width() * disc.height() / 4) << "no disc on the item's picture";
    const ItemToolTip counted = propertyAs<ItemToolTip>(service, QStringLiteral("ToolTip"));
    EXPECT_EQ(counted.title, Caption);
    EXPECT_EQ(counted.description, QStringLiteral("W4系统：3 条新消息"));
    // A tip that says more keeps the count's line under it.
    icon.update(plainPicture(), QStringLiteral("Kelvra客户端暂时无法连接系统，正在自动重试"));
    const ItemToolTip both = propertyAs<ItemToolTip>(service, QStringLiteral("ToolTip"));
    EXPECT_EQ(both.title, Caption);
    EXPECT_EQ(both.description,
              QStringLiteral("Kelvra客户端暂时无法连接系统，正在自动重试\nW4系统：3 条新消息"));

    // A blink asks for the user's eye while it lasts.
    icon.blink();
    EXPECT_EQ(property(service, QStringLiteral("Status")).toString(),
              QStringLiteral("NeedsAttention"));
    EXPECT_TRUE(waitFor([&] { return !icon.isBlinking(); }));
    EXPECT_EQ(property(service, QStringLiteral("Status")).toString(), QStringLiteral("Active"));
}

TEST_F(StatusNotifierIcon, AClickBringsTheWindowBackOnceAndTheIconLeavesAfterTheDoubleClick) {
    const QString service = showIcon();
    const auto registered = [](const QString& name) {
        return QDBusConnection::sessionBus().interface()->isServiceRegistered(name).value();
    };
    // As the window does: back, and its icon removed.
    QSignalSpy restore(&icon, &TrayIcon::restoreRequested);
    QObject::connect(&icon, &TrayIcon::restoreRequested, &icon, &TrayIcon::remove);
    itemCall(service, QStringLiteral("SecondaryActivate"), {0, 0});
    EXPECT_EQ(restore.count(), 0) << "a middle click does nothing";
    itemCall(service, QStringLiteral("ProvideXdgActivationToken"), {QStringLiteral("token-1")});
    itemCall(service, QStringLiteral("Activate"), {10, 790});
    ASSERT_EQ(restore.count(), 1);
    EXPECT_EQ(icon.takeActivationToken(), ActivationToken::wayland(QStringLiteral("token-1")));
    EXPECT_TRUE(icon.takeActivationToken().isEmpty()) << "a token counts once";

    // The item stays on the panel, so that the panel's icons stay where they are for the double
    // click's second click, which reaches the same item and does nothing.
    EXPECT_FALSE(icon.isShown());
    EXPECT_TRUE(icon.isLeaving());
    EXPECT_TRUE(registered(service)) << "the item left before the double click was over";
    itemCall(service, QStringLiteral("ProvideXdgActivationToken"), {QStringLiteral("token-2")});
    itemCall(service, QStringLiteral("Activate"), {10, 790});
    EXPECT_EQ(restore.count(), 1);
    EXPECT_TRUE(icon.takeActivationToken().isEmpty()) << "a leaving item's token was kept";
    EXPECT_TRUE(waitFor([&] { return !registered(service); })) << "the item did not leave";
    EXPECT_FALSE(icon.isLeaving());

    // Back in the notification area while the last item is leaving: that one goes at once.
    const QString second = showIcon();
    itemCall(second, QStringLiteral("Activate"), {10, 790});
    ASSERT_EQ(restore.count(), 2);
    const QString third = showIcon();
    EXPECT_FALSE(registered(second));
    EXPECT_TRUE(registered(third));
    // A removal without the icon's click (the window unloads) does not wait.
    icon.remove();
    EXPECT_FALSE(icon.isLeaving());
    EXPECT_TRUE(waitFor([&] { return !registered(third); })) << "the item's name outlived its icon";
}

TEST_F(StatusNotifierIcon, ExportsItsMenuWithItemsThatWork) {
    const QString service = showIcon();
    const QDBusMessage answer = call(service, QStringLiteral("/MenuBar"), MenuInterface,
                                     QStringLiteral("GetLayout"), {0, -1, QStringList()});
    ASSERT_EQ(answer.arguments().size(), 2) << answer.errorMessage().toStdString();
    const auto layout = qdbus_cast<MenuLayout>(answer.arguments().at(1));
    EXPECT_EQ(layout.id, 0);
    EXPECT_EQ(layout.properties.value(QStringLiteral("children-display")).toString(),
              QStringLiteral("submenu"));
    QStringList shown;
    int closeId = -1;
    for (const MenuLayout& item : layout.children) {
        const QString label = item.properties.value(QStringLiteral("label")).toString();
        shown << (item.properties.value(QStringLiteral("type")).toString() ==
                          QStringLiteral("separator")
                      ? QStringLiteral("—")
                      : label);
        if (label == QStringLiteral("关闭"))
            closeId = item.id;
    }
    EXPECT_EQ(shown, (QStringList{QStringLiteral("重新开始"), QStringLiteral("试用登录"),
                                  QStringLiteral("—"), QStringLiteral("关闭")}));

    // A click the panel reports triggers the item (Xfce's panel reports it in a group); an item
    // switched off does nothing.
    QSignalSpy closed(close, &QAction::triggered);
    const QDBusMessage grouped =
        call(service, QStringLiteral("/MenuBar"), MenuInterface, QStringLiteral("EventGroup"),
             {QVariant::fromValue(
                 QList<MenuEvent>{{closeId, QStringLiteral("clicked"), QDBusVariant(0), 0u},
                                  {99, QStringLiteral("clicked"), QDBusVariant(0), 0u}})});
    EXPECT_EQ(qdbus_cast<QList<int>>(grouped.arguments().value(0)), QList<int>{99})
        << grouped.errorMessage().toStdString();
    EXPECT_TRUE(waitFor([&] { return closed.count() == 1; }));
    close->setEnabled(false);
    const QDBusMessage disabled =
        call(service, QStringLiteral("/MenuBar"), MenuInterface, QStringLiteral("GetLayout"),
             {closeId, 0, QStringList{QStringLiteral("enabled")}});
    EXPECT_FALSE(qdbus_cast<MenuLayout>(disabled.arguments().value(1))
                     .properties.value(QStringLiteral("enabled"), true)
                     .toBool());
    call(service, QStringLiteral("/MenuBar"), MenuInterface, QStringLiteral("Event"),
         {closeId, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
    QCoreApplication::processEvents();
    EXPECT_EQ(closed.count(), 1);

    // A host that asks the item to show its menu.
    itemCall(service, QStringLiteral("ContextMenu"), {100, 700});
    EXPECT_TRUE(waitFor([&] { return menu.isVisible(); }));
    menu.hide();
}

TEST_F(StatusNotifierIcon, AnswersEveryMemberAHostUses) {
    // A member whose types QtDBus cannot map is left out of the interface without a word.
    const QString service = showIcon();
    const struct {
        QString path;
        QStringList members;
    } objects[] = {
        {QStringLiteral("/StatusNotifierItem"),
         {QStringLiteral("<method name=\"Activate\""),
          QStringLiteral("<method name=\"SecondaryActivate\""),
          QStringLiteral("<method name=\"ContextMenu\""), QStringLiteral("<method name=\"Scroll\""),
          QStringLiteral("<method name=\"ProvideXdgActivationToken\""),
          QStringLiteral("<property name=\"IconPixmap\" type=\"a(iiay)\""),
          QStringLiteral("<property name=\"AttentionIconPixmap\" type=\"a(iiay)\""),
          QStringLiteral("<property name=\"ToolTip\" type=\"(sa(iiay)ss)\""),
          QStringLiteral("<property name=\"Menu\" type=\"o\""),
          QStringLiteral("<signal name=\"NewIcon\""), QStringLiteral("<signal name=\"NewToolTip\""),
          QStringLiteral("<signal name=\"NewStatus\"")}},
        {QStringLiteral("/MenuBar"),
         {QStringLiteral("<method name=\"GetLayout\""),
          QStringLiteral("<method name=\"GetGroupProperties\""),
          QStringLiteral("<method name=\"GetProperty\""), QStringLiteral("<method name=\"Event\""),
          QStringLiteral("<method name=\"EventGroup\""),
          QStringLiteral("<method name=\"AboutToShow\""),
          QStringLiteral("<method name=\"AboutToShowGroup\""),
          QStringLiteral("<signal name=\"ItemsPropertiesUpdated\""),
          QStringLiteral("<signal name=\"LayoutUpdated\""),
          QStringLiteral("<property name=\"Version\" type=\"u\"")}},
    };
    for (const auto& object : objects) {
        const QString xml =
            call(service, object.path, QStringLiteral("org.freedesktop.DBus.Introspectable"),
                 QStringLiteral("Introspect"))
                .arguments()
                .value(0)
                .toString();
        for (const QString& member : object.members)
            EXPECT_TRUE(xml.contains(member))
                << object.path.toStdString() << ": " << member.toStdString() << " missing";
    }
}

TEST_F(StatusNotifierIcon, FindsAPanelThatStartsAgain) {
    const QString service = showIcon();
    // The panel ends, and a new one starts: the item registers with the new watcher.
    panel.reset();
    panel.emplace();
    EXPECT_TRUE(waitFor([&] { return panel->items() == QStringList{service}; }))
        << panel->items().join(QLatin1Char(',')).toStdString();
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "status_notifier_test.moc"
