#include "ClientFixture.h"

#include "browser/NotificationLimit.h"
#include "browser/PageNotification.h"
#include "browser/WindowOpenLimit.h"

#include <QStatusBar>
#include <QTimer>

#include <memory>

using namespace tolvane;
using namespace tolvane::test;

namespace {

class PageLimits : public ClientFixture {
protected:
    // The system's W4 page, shown in a window, with notifications granted.
    Form1* openSystem(const QByteArray& body = "<html><body>W4</body></html>") {
        writeAddressFile(QStringLiteral("ip-W4.txt"), "127.0.0.1\r\n");
        w4->setRoute(QStringLiteral("/W4/"), page(body));
        w4->setRoute(QStringLiteral("/W4/popup.html"), page("<html><body>popup</body></html>"));
        Form1* window = openWindow(QStringLiteral("W4"));
        EXPECT_TRUE(
            waitForUrl(window->WebBrowser1, QUrl(QStringLiteral("http://127.0.0.1:2000/W4/"))));
        return window;
    }

    // Client windows that were not there `before`; the fixture closes them at the end.
    QList<Form1*> newWindows(const QList<Form1*>& before) {
        QList<Form1*> found;
        for (Form1* window : clientWindows())
            if (!before.contains(window)) {
                found.append(window);
                if (!windows.contains(window))
                    windows.append(window);
            }
        return found;
    }

    // The script's result, waited for at most `timeoutMs`; an answer that comes later is
    // dropped safely.
    static QVariant ask(BrowserControl* browser, const QString& script, int timeoutMs = 20000) {
        struct Answer {
            bool done = false;
            QVariant value;
        };
        const auto answer = std::make_shared<Answer>();
        browser->page()->runJavaScript(script, [answer](const QVariant& value) {
            answer->value = value;
            answer->done = true;
        });
        if (!QTest::qWaitFor([&] { return answer->done; }, timeoutMs))
            return {};
        return answer->value;
    }

    // Runs a script without waiting for it.
    static void start(BrowserControl* browser, const QString& script) {
        browser->page()->runJavaScript(script);
    }

    // Whether the window handles an event at once and its page answers a script.
    static bool responsive(BrowserControl* browser) {
        bool handled = false;
        QTimer::singleShot(0, browser, [&handled] { handled = true; });
        if (!QTest::qWaitFor([&] { return handled; }, 1000))
            return false;
        return ask(browser, QStringLiteral("6 * 7"), 60000).toInt() == 42;
    }
};

// A page that sends a thousand notifications in a loop: the window presents no more than the
// limits allow and stays responsive.
TEST_F(PageLimits, AThousandNotificationsShowAsAFew) {
    Form1* window = openSystem();
    BrowserControl* browser = window->WebBrowser1;
    start(browser, QStringLiteral("window.answer = ''; Notification.requestPermission()"
                                  ".then(a => window.answer = a);"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return ask(browser, QStringLiteral("window.answer")).toString() == "granted"; },
        20000));
    int presented = 0;
    QObject::connect(browser, &BrowserControl::notificationArrived, browser,
                     [&presented](PageNotification*) { ++presented; });
    start(browser, QStringLiteral("window.sent = 0; for (let i = 0; i < 1000; ++i) {"
                                  "  new Notification('n' + i, {body: 'x'.repeat(2000)});"
                                  "  ++window.sent; }"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return ask(browser, QStringLiteral("window.sent")).toInt() == 1000; }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return presented > 0; }, 20000)) << "no notification at all";
    QTest::qWait(1000);
    EXPECT_TRUE(responsive(browser));
    // The engine hands them over over several seconds: a few a second, and never more than a
    // minute's worth, since the test is shorter than a minute.
    EXPECT_LE(presented, notificationlimits::PerMinute);
}

// window.open in a loop opens the few a script may; the rest is said in the status bar.
TEST_F(PageLimits, WindowOpenInALoopOpensAFew) {
    Form1* window = openSystem();
    const QList<Form1*> before = clientWindows();
    start(window->WebBrowser1,
          QStringLiteral("for (let i = 0; i < 50; ++i) window.open('popup.html', '_blank');"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return newWindows(before).size() >= windowlimits::WithoutGesturePerMinute; }, 30000));
    QTest::qWait(1000);
    EXPECT_TRUE(responsive(window->WebBrowser1));
    EXPECT_EQ(newWindows(before).size(), windowlimits::WithoutGesturePerMinute);
    EXPECT_TRUE(window->statusBar()->currentMessage().contains(QStringLiteral("未再打开")))
        << window->statusBar()->currentMessage().toStdString();
}

// A frame of another origin inside the system's page opens no window without a gesture, and
// the status bar says so; the page itself still may.
TEST_F(PageLimits, AFrameOfAnotherOriginOpensNone) {
    LoopbackServer other;
    other.setRoute(QStringLiteral("/ad.html"),
                   page("<html><body><script>window.opened = window.open('" +
                        QByteArray("http://127.0.0.1:2000/W4/popup.html") +
                        "');</script></body></html>"));
    const QList<Form1*> before = clientWindows();
    Form1* window = openSystem("<html><body><iframe src='" + other.origin().toUtf8() +
                               "/ad.html'></iframe></body></html>");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window->statusBar()->currentMessage().contains(QStringLiteral("其他网站")); },
        8000))
        << window->statusBar()->currentMessage().toStdString();
    QTest::qWait(500);
    EXPECT_EQ(newWindows(before), QList<Form1*>{window});

    start(window->WebBrowser1, QStringLiteral("window.open('popup.html', '_blank');"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return newWindows(before).size() == 2; }, 20000));
}

} // namespace
