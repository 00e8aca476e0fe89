#include "ClientFixture.h"

#include <QApplication>
#include <QDir>
#include <QSemaphore>
#include <QUrlQuery>
#include <QWebEnginePage>

#include <memory>

#include <signal.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// A page that asks for everything a rejected page must not get: a dialog, a new window, a
// download and a print preview, as soon as it loads.
const QByteArray Pushy = "<html><body>W4<script>"
                         "alert('被拒绝的页面');"
                         "window.print();"
                         "window.open('popup.html');"
                         "var a = document.createElement('a');"
                         "a.href = 'report.csv'; a.download = 'report.csv';"
                         "document.body.appendChild(a); a.click();"
                         "</script></body></html>";

} // namespace

// The browser loads the system's page while the probe asks the server. Here the probe waits
// at a gate until the test lets it through, so the page has always loaded, and tried what it
// tries, before the verdict.
class ProbeOverlap : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        desktop.downloads = downloads.path();
        w4->setRoute(QStringLiteral("/W4/popup.html"), page("<html>popup</html>"));
        LoopbackServer::Route csv;
        csv.body = "1,100\n";
        csv.contentType = "application/octet-stream";
        w4->setRoute(QStringLiteral("/W4/report.csv"), csv);
    }

    void TearDown() override {
        gate->release(100); // no fetch stays blocked
        ClientFixture::TearDown();
    }

    Form1* openGated() {
        auto* window = new Form1(desktop, QStringLiteral("W4"),
                                 [gate = gate](const QString& url, const FetchOptions& options) {
                                     gate->acquire();
                                     return fetchPage(url, options);
                                 });
        windows.append(window);
        window->open();
        return window;
    }

    // Waits until the withheld page has loaded (or failed to).
    static bool waitForWithheldLoad(BrowserControl* browser) {
        return QTest::qWaitFor(
            [&] { return !browser->page()->isLoading() && browser->url().isValid(); }, 10000);
    }

    QTemporaryDir downloads;
    std::shared_ptr<QSemaphore> gate = std::make_shared<QSemaphore>();
};

TEST_F(ProbeOverlap, VerdictTable) {
    struct Case {
        const char* name;
        const char* address;
        LoopbackServer::Route system;
        const char* fallback; // nullptr: the page is shown
        bool pageAsks;        // the page's script runs before the verdict
    };
    const Case cases[] = {
        {"reachable", "127.0.0.1",
         page("<html><body>W4<script>alert('欢迎')</script></body></html>"), nullptr, true},
        {"empty answer", "127.0.0.1", page(""), "empty", false},
        {"status 404", "127.0.0.1", page(Pushy, 404), "status", true},
        {"page says 不存在", "127.0.0.1", page("<p>用户不存在</p>" + Pushy), "refused", true},
        {"nobody listens", "127.0.0.3", page(Pushy), "unreachable", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeAddressFile(QStringLiteral("ip-W4.txt"), QByteArray(c.address) + "\r\n");
        w4->setRoute(QStringLiteral("/W4/"), c.system);
        desktop.messages.clear();
        const QString home = QStringLiteral("http://%1:2000/W4/").arg(QLatin1String(c.address));
        const int windowsBefore = static_cast<int>(clientWindows().size());

        Form1* window = openGated();
        QSignalSpy started(window, &Form1::startupFinished);
        BrowserControl* browser = window->WebBrowser1;
        ASSERT_TRUE(browser);
        // Before the verdict: the loading view is shown, the browser loads home unseen.
        EXPECT_EQ(browser->lastNavigation(), QUrl(home));
        EXPECT_FALSE(browser->isVisible());
        EXPECT_NE(window->centralWidget(), browser);
        ASSERT_TRUE(waitForWithheldLoad(browser));
        EXPECT_EQ(browser->automationObject()->askedWhileWithheld(), c.pageAsks);
        EXPECT_TRUE(browser->page()->isAudioMuted());
        EXPECT_TRUE(desktop.messages.isEmpty());

        gate->release();
        ASSERT_TRUE(started.wait(10000));
        EXPECT_EQ(window->centralWidget(), browser);
        EXPECT_TRUE(browser->isVisible());
        EXPECT_FALSE(browser->page()->isAudioMuted());
        if (!c.fallback) {
            EXPECT_EQ(browser->lastNavigation(), QUrl(home));
            // What the page asked for unseen, it asks again now that it is shown.
            EXPECT_TRUE(QTest::qWaitFor([&] { return desktop.messages.size() == 1; }, 10000));
            EXPECT_EQ(desktop.messages.value(0).prompt, QStringLiteral("欢迎"));
        } else {
            const QUrl fallback = browser->lastNavigation();
            EXPECT_EQ(fallback.toLocalFile(),
                      QDir(folder.path()).filePath(QStringLiteral("index.htm")));
            EXPECT_EQ(QUrlQuery(fallback).queryItemValue(QStringLiteral("why")),
                      QString::fromUtf8(c.fallback));
            EXPECT_EQ(browser->url().adjusted(QUrl::RemoveQuery),
                      fallback.adjusted(QUrl::RemoveQuery));
            QTest::qWait(300); // a late download or window would show up by now
            EXPECT_TRUE(desktop.messages.isEmpty());
            EXPECT_EQ(clientWindows().size(), windowsBefore + 1);
            EXPECT_TRUE(QDir(downloads.path()).isEmpty());
            EXPECT_EQ(desktop.printPreviews, 0);
        }
        delete window;
    }
}

TEST_F(ProbeOverlap, AReloadDropsTheLateLoadAndTheLateVerdict) {
    writeAddressFile(QStringLiteral("ip-W4.txt"), "127.0.0.1\r\n");
    w4->setRoute(QStringLiteral("/W4/"), page(Pushy));
    Form1* window = openGated();
    QSignalSpy started(window, &Form1::startupFinished);
    const QPointer<BrowserControl> first(window->WebBrowser1);
    ASSERT_TRUE(waitForWithheldLoad(first));

    // The address changes and the window is reloaded while the first probe still waits.
    writeAddressFile(QStringLiteral("ip-W4.txt"), "127.0.0.3\r\n");
    desktop.messageAnswers.enqueue(Answer::Yes);
    window->fileCommand(0);
    gate->release(2); // the first probe answers "reachable" late, then the second one
    ASSERT_TRUE(started.wait(10000));
    QTest::qWait(500);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(started.size(), 1);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(window->home, QStringLiteral("http://127.0.0.3:2000/W4/"));
    EXPECT_EQ(
        QUrlQuery(window->WebBrowser1->lastNavigation()).queryItemValue(QStringLiteral("why")),
        QStringLiteral("unreachable"));
    ASSERT_EQ(desktop.messages.size(), 1); // the close question, nothing of the dropped page
    EXPECT_EQ(desktop.messages[0].title, QStringLiteral("关闭窗口"));
    EXPECT_EQ(clientWindows().size(), 1);
    EXPECT_TRUE(QDir(downloads.path()).isEmpty());
}

TEST_F(ProbeOverlap, APageWhoseRendererEndsMeanwhileComesBackStillWithheld) {
    writeAddressFile(QStringLiteral("ip-W4.txt"), "127.0.0.1\r\n");
    w4->setRoute(QStringLiteral("/W4/"),
                 page("<html><body>W4<script>alert('欢迎')</script></body></html>"));
    Form1* window = openGated();
    QSignalSpy started(window, &Form1::startupFinished);
    BrowserControl* browser = window->WebBrowser1;
    const auto pageRequests = [&] { return w4->browserRequests().count(QStringLiteral("/W4/")); };
    ASSERT_TRUE(waitForWithheldLoad(browser));
    ASSERT_EQ(pageRequests(), 1);

    // The renderer is killed (as the system does when memory runs short) before the verdict.
    QSignalSpy ended(browser->page(), &QWebEnginePage::renderProcessTerminated);
    ASSERT_EQ(::kill(static_cast<pid_t>(browser->page()->renderProcessPid()), SIGKILL), 0);
    ASSERT_TRUE(ended.wait(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pageRequests() == 2; }, 10000));
    ASSERT_TRUE(waitForWithheldLoad(browser));
    // Asked for again, and still unseen: its box waits for the verdict.
    EXPECT_TRUE(browser->isWithheld());
    EXPECT_FALSE(browser->isVisible());
    EXPECT_TRUE(desktop.messages.isEmpty());

    gate->release();
    ASSERT_TRUE(started.wait(10000));
    EXPECT_TRUE(browser->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return desktop.messages.size() == 1; }, 10000));
    EXPECT_EQ(desktop.messages.value(0).prompt, QStringLiteral("欢迎"));
}
