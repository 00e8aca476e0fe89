#include "ClientFixture.h"

#include "client/SystemRecovery.h"
#include "platform/session/SystemEvents.h"
#include "platform/tray/TrayIcon.h"

#include <QImage>

using namespace tolvane;
using namespace tolvane::test;

namespace {

const QString WaitingTip = QStringLiteral("Kelvra客户端暂时无法连接系统，正在自动重试");

// Whether every visible pixel of the icon is grey.
bool greyed(const QIcon& icon) {
    const QImage image = icon.pixmap(32).toImage().convertToFormat(QImage::Format_ARGB32);
    bool any = false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) == 0)
                continue;
            any = true;
            if (qRed(pixel) != qGreen(pixel) || qGreen(pixel) != qBlue(pixel))
                return false;
        }
    return any;
}

} // namespace

// LB windows whose server on port 99 is away when they start, and comes back.
class Recovery : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(QFile::copy(QStringLiteral(TOLVANE_FALLBACK_PAGE),
                                folder.filePath(QStringLiteral("index.htm"))));
        writeAddressFile(QStringLiteral("ip-lb.txt"), "127.0.0.1\r\n");
        port99.reset();
    }

    void serverBack() {
        port99 = std::make_unique<LoopbackServer>(99);
        port99->setRoute(QStringLiteral("/LB"), page(lbPage));
        port99->setRoute(QStringLiteral("/LB/save"), page("<html><body>saved</body></html>"));
    }

    // A window on its fallback page, waiting.
    Form1* waitingWindow(bool inTray) {
        auto* window = new Form1(desktop, QStringLiteral("LB"));
        windows.append(window);
        QSignalSpy started(window, &Form1::startupFinished);
        inTray ? window->openInTray() : window->open();
        EXPECT_TRUE(started.wait(8000));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return window->WebBrowser1->url().isLocalFile() &&
                       !window->WebBrowser1->page()->isLoading();
            },
            10000));
        EXPECT_TRUE(window->recovery()->isWaiting());
        return window;
    }

    // What the fallback page says of its retries; empty while it says nothing.
    static QString retryText(Form1* window) {
        return evaluate(window->WebBrowser1,
                        QStringLiteral("document.getElementById('retry').hidden ? '' : "
                                       "document.getElementById('retry-text').textContent"))
            .toString();
    }

    static bool waitForRetryText(Form1* window, int retry) {
        const QString expected = QStringLiteral("正在自动重试（第 %1 次），下次约 ").arg(retry);
        return QTest::qWaitFor([&] { return retryText(window).startsWith(expected); }, 10000);
    }

    const QUrl home{QStringLiteral("http://127.0.0.1:99/LB")};
    QByteArray lbPage = "<html><body>LB<form method='post' action='/LB/save'>"
                        "<input name='amount' value='100'></form></body></html>";
};

TEST_F(Recovery, AFallbackWindowComesBackWhenItsServerStarts) {
    for (const bool inTray : {false, true}) {
        SCOPED_TRACE(inTray ? "in the notification area" : "shown");
        Form1* window = waitingWindow(inTray);
        ASSERT_TRUE(waitForRetryText(window, 1)) << retryText(window).toStdString();
        auto* icon = window->findChild<TrayIcon*>();
        if (inTray) {
            EXPECT_EQ(icon->tip(), WaitingTip);
            EXPECT_TRUE(greyed(icon->icon()));
            EXPECT_EQ(window->TrayData.tip, WaitingTip);
        }

        serverBack();
        ASSERT_TRUE(waitForUrl(window->WebBrowser1, home));
        EXPECT_TRUE(port99->browserRequests().contains(QStringLiteral("/LB")));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window->recovery()->isWaiting(); }, 5000));
        if (inTray) {
            // Back without being shown, and its icon as it always was.
            EXPECT_FALSE(window->isVisible());
            EXPECT_TRUE(window->isInTray());
            EXPECT_EQ(icon->tip(), NotifyIconRecord::fixedTip());
            EXPECT_FALSE(greyed(icon->icon()));
        }
        delete window;
        port99.reset();
    }
}

TEST_F(Recovery, AnErrorPageComesBackWithAGetAndNeverSendsTheFormAgain) {
    serverBack();
    Form1* window = openWindow(QStringLiteral("LB"));
    ASSERT_TRUE(waitForUrl(window->WebBrowser1, home));
    EXPECT_FALSE(window->recovery()->isWaiting());

    // The server goes away, and the user sends the form meanwhile: the engine's error page.
    port99.reset();
    evaluate(window->WebBrowser1, QStringLiteral("document.forms[0].submit(); true"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->recovery()->isWaiting(); }, 10000));

    serverBack();
    const QUrl saved(QStringLiteral("http://127.0.0.1:99/LB/save"));
    // The error page has the address that failed: wait for the page itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !port99->browserRequests().isEmpty(); }, 15000));
    ASSERT_TRUE(waitForUrl(window->WebBrowser1, saved));
    EXPECT_EQ(evaluate(window->WebBrowser1, QStringLiteral("document.body.textContent")).toString(),
              QStringLiteral("saved"));
    EXPECT_EQ(port99->browserRequests(), QStringList{QStringLiteral("/LB/save")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->recovery()->isWaiting(); }, 5000));
}

TEST_F(Recovery, TheUserAndTheDesktopMakeARetryAtOnce) {
    const struct {
        const char* name;
        bool inTray;
        std::function<void(Form1*)> trigger;
    } cases[] = {
        {"F5", false,
         [](Form1* window) { QTest::keyClick(window->WebBrowser1->focusProxy(), Qt::Key_F5); }},
        {"the page's 立即重试", false,
         [](Form1* window) {
             evaluate(window->WebBrowser1,
                      QStringLiteral("document.getElementById('retry-now').click(); true"));
         }},
        {"brought back from the notification area", true,
         [](Form1* window) { window->restoreFromTray(); }},
        {"the network came back", true,
         [](Form1*) { Q_EMIT SystemEvents::instance().networkChanged(); }},
        {"the computer woke up", true, [](Form1*) { Q_EMIT SystemEvents::instance().resumed(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Form1* window = waitingWindow(c.inTray);
        // The first retry has failed; the next is due after 5 s.
        ASSERT_TRUE(waitForRetryText(window, 2));
        serverBack();
        c.trigger(window);
        // Long before the schedule's retry: one runs now, and the system is back.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return window->WebBrowser1->url() == home || window->recovery()->nextRetry() == 0;
            },
            3000));
        ASSERT_TRUE(waitForUrl(window->WebBrowser1, home));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window->recovery()->isWaiting(); }, 5000));
        delete window;
        port99.reset();
    }
}

TEST_F(Recovery, AnAddressFileTheUserMendsIsReadAgain) {
    // No address file: the lookup of the empty short code fails, which may pass, so the window
    // retries. The user writes the address into the file, and the next retry reads it.
    QFile::remove(folder.filePath(QStringLiteral("ip-lb.txt")));
    serverBack();
    Form1* window = waitingWindow(false);
    ASSERT_TRUE(waitForRetryText(window, 1));
    EXPECT_TRUE(window->WebBrowser1->url().query().contains(QStringLiteral("why=lookup")));
    writeAddressFile(QStringLiteral("ip-lb.txt"), "127.0.0.1\r\n");
    ASSERT_TRUE(waitForUrl(window->WebBrowser1, home));
    EXPECT_EQ(window->z, QStringLiteral("127.0.0.1"));
}
