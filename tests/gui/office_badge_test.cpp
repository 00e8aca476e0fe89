// A system served over plain http at an office address (not loopback, so not a secure context,
// where the browser engine offers no Badging API). Runs in network namespaces of its own, where
// OfficeAddress is an address of this machine (see CMakeLists.txt).
#include "ClientFixture.h"

#include "client/WindowBadge.h"
#include "core/UnreadBoard.h"
#include "platform/tray/BadgePainter.h"
#include "platform/tray/TrayIcon.h"

#include <csignal>

using namespace tolvane;
using namespace tolvane::test;

namespace {

const QString OfficeAddress = QStringLiteral("10.199.0.1");

} // namespace

class OfficeBadge : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        if (IsSkipped())
            return;
        office = std::make_unique<LoopbackServer>(2000, LoopbackServer::TlsIdentity{}, false,
                                                  OfficeAddress);
        other = std::make_unique<LoopbackServer>(0, LoopbackServer::TlsIdentity{}, false,
                                                 OfficeAddress);
        office->setRoute(QStringLiteral("/W4/"), page("<html><body>W4</body></html>"));
        other->setRoute(QStringLiteral("/"), page("<html><body>other</body></html>"));
        writeAddressFile(QStringLiteral("ip-W4.txt"), OfficeAddress.toUtf8() + "\r\n");
        window = openWindow(QStringLiteral("W4"));
        ASSERT_TRUE(window->isLoaded());
        ASSERT_TRUE(
            waitForUrl(window->WebBrowser1, QUrl(office->origin() + QStringLiteral("/W4/"))));
        ASSERT_FALSE(
            evaluate(window->WebBrowser1, QStringLiteral("window.isSecureContext")).toBool());
    }

    // Runs a call of the page that returns a promise; its outcome: "ok" or the error's name.
    std::string call(const QString& promise) {
        evaluate(
            window->WebBrowser1,
            QStringLiteral("window.outcome = undefined; try { (%1).then(() => window.outcome = "
                           "'ok', (e) => window.outcome = e.name); } catch (e) { "
                           "window.outcome = 'thrown ' + e.name; } true")
                .arg(promise));
        QVariant outcome;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                outcome = evaluate(window->WebBrowser1, QStringLiteral("window.outcome"));
                return outcome.isValid();
            },
            8000))
            << promise.toStdString();
        return outcome.toString().toStdString();
    }

    Badge shown() const { return window->badge() ? window->badge()->badge() : Badge::none(); }

    void toTray() {
        desktop.messageAnswers.enqueue(Answer::No);
        window->close();
        ASSERT_TRUE(window->isInTray());
    }

    std::unique_ptr<LoopbackServer> office, other;
    QPointer<Form1> window;
};

TEST_F(OfficeBadge, ThePagesCountShowsOnTheIconAndIsRefusedAsTheStandardSays) {
    toTray();
    TrayIcon* tray = window->trayIcon();
    const QIcon plain = tray->icon();
    EXPECT_EQ(tray->tip(), NotifyIconRecord::fixedTip());

    EXPECT_EQ(call(QStringLiteral("navigator.setAppBadge(3)")), "ok");
    EXPECT_EQ(shown(), Badge::count(3));
    EXPECT_EQ(tray->tip(), QStringLiteral("W4系统：3 条新消息"));
    EXPECT_EQ(UnreadBoard::instance().total(), Badge::count(3));
    EXPECT_EQ(UnreadBoard::instance().forSystem(QStringLiteral("W4")), Badge::count(3));
    // A new count in the notification area blinks, then the icon keeps the count.
    EXPECT_TRUE(tray->isBlinking());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tray->isBlinking(); }, 10000));
    const QImage badged =
        tray->icon().pixmap(32).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    EXPECT_NE(badged, plain.pixmap(32).toImage());
    EXPECT_EQ(badged, BadgePainter::draw(plain, Badge::count(3), 32));

    const struct {
        const char* call;
        const char* outcome;
        Badge after;
    } cases[] = {
        {"navigator.setAppBadge(-1)", "TypeError", Badge::count(3)},
        {"navigator.setAppBadge(2 ** 31 + 1)", "TypeError", Badge::count(3)},
        {"navigator.setAppBadge(NaN)", "TypeError", Badge::count(3)},
        {"navigator.setAppBadge(Infinity)", "TypeError", Badge::count(3)},
        {"navigator.setAppBadge(Symbol())", "TypeError", Badge::count(3)},
        {"navigator.setAppBadge('12.7')", "ok", Badge::count(12)},
        {"navigator.setAppBadge(2 ** 31)", "ok", Badge::count(Badge::MaxCount)},
        {"navigator.setAppBadge()", "ok", Badge::mark()},
        {"navigator.setAppBadge(0)", "ok", Badge::none()},
        {"navigator.setAppBadge(5)", "ok", Badge::count(5)},
        {"navigator.clearAppBadge()", "ok", Badge::none()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(call(QString::fromUtf8(c.call)), c.outcome) << c.call;
        EXPECT_EQ(shown(), c.after) << c.call;
    }
    call(QStringLiteral("navigator.setAppBadge()"));
    EXPECT_EQ(tray->tip(), QStringLiteral("W4系统：有新消息"));

    // A hash change keeps the page; another document takes its count.
    call(QStringLiteral("navigator.setAppBadge(4)"));
    evaluate(window->WebBrowser1, QStringLiteral("location.hash = 'inbox'; true"));
    QTest::qWait(200);
    EXPECT_EQ(shown(), Badge::count(4));

    // Another origin gets nothing from the program, and the count went with the system's page.
    window->WebBrowser1->Navigate(QUrl(other->origin() + QStringLiteral("/")));
    ASSERT_TRUE(waitForUrl(window->WebBrowser1, QUrl(other->origin() + QStringLiteral("/"))));
    EXPECT_EQ(shown(), Badge::none());
    EXPECT_EQ(
        evaluate(window->WebBrowser1, QStringLiteral("typeof navigator.setAppBadge")).toString(),
        QStringLiteral("undefined"));
    EXPECT_EQ(tray->tip(), NotifyIconRecord::fixedTip());
    EXPECT_EQ(UnreadBoard::instance().total(), Badge::none());
}

TEST_F(OfficeBadge, NotificationsInTheNotificationAreaCountUntilTheWindowComesBack) {
    const auto notify = [&](int times) {
        for (int i = 0; i < times; ++i)
            evaluate(window->WebBrowser1,
                     QStringLiteral("new Notification('新订单', {body: '第 %1 张'}); true").arg(i));
    };
    // Seen at once in the active window: nothing to count.
    window->activateWindow();
    if (window->isActiveWindow()) {
        notify(1);
        // Also past the second in which a window may show only a few notifications.
        QTest::qWait(1100);
        EXPECT_EQ(shown(), Badge::none());
    }

    toTray();
    notify(3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown() == Badge::count(3); }, 8000));
    EXPECT_EQ(window->trayIcon()->tip(), QStringLiteral("W4系统：3 条新消息"));
    EXPECT_TRUE(window->trayIcon()->isBlinking());

    // A page's count takes over, and a crash of the renderer drops it but keeps the notifications.
    EXPECT_EQ(call(QStringLiteral("navigator.setAppBadge(9)")), "ok");
    EXPECT_EQ(shown(), Badge::count(9));
    QSignalSpy ended(window->WebBrowser1->page(), &QWebEnginePage::renderProcessTerminated);
    QSignalSpy loaded(window->WebBrowser1->page(), &QWebEnginePage::loadFinished);
    ASSERT_EQ(::kill(static_cast<pid_t>(window->WebBrowser1->page()->renderProcessPid()), SIGKILL),
              0);
    ASSERT_TRUE(ended.wait(10000));
    EXPECT_EQ(shown(), Badge::count(3));
    // The page is asked for again once the engine is done with the renderer that ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded.count() > 0; }, 10000));
    ASSERT_TRUE(waitForUrl(window->WebBrowser1, QUrl(office->origin() + QStringLiteral("/W4/"))));
    EXPECT_EQ(shown(), Badge::count(3));

    // Brought back: read.
    window->restoreFromTray();
    EXPECT_EQ(shown(), Badge::none());
    EXPECT_EQ(UnreadBoard::instance().total(), Badge::none());

    // A reload takes the count with it.
    toTray();
    notify(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown() == Badge::count(2); }, 8000));
    EXPECT_EQ(UnreadBoard::instance().total(), Badge::count(2));
    desktop.messageAnswers.enqueue(Answer::Yes);
    window->fileCommand(0);
    EXPECT_EQ(UnreadBoard::instance().total(), Badge::none());
    EXPECT_EQ(shown(), Badge::none());
}
