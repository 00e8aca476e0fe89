#include "ClientFixture.h"

#include "client/SystemAddress.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenuBar>
#include <QWebEnginePage>

using namespace tolvane;
using namespace tolvane::test;

class BrowserHosting : public ClientFixture {};

TEST_F(BrowserHosting, APageOpensAndClosesClientWindows) {
    writeAddressFile(QStringLiteral("ip-W4.txt"), "127.0.0.1\r\n");
    w4->setRoute(QStringLiteral("/W4/"), page("<html><body><h1>W4</h1></body></html>"));
    w4->setRoute(QStringLiteral("/W4/popup.html"), page("<html><body>popup</body></html>"));
    Form1* opener = openWindow(QStringLiteral("W4"));
    const QUrl home(QStringLiteral("http://127.0.0.1:2000/W4/"));
    ASSERT_TRUE(waitForUrl(opener->WebBrowser1, home));

    const QList<QWidget*> before = QApplication::topLevelWidgets();
    evaluate(opener->WebBrowser1, QStringLiteral("window.open('popup.html', '_blank'); true"));
    Form1* popup = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* window = qobject_cast<Form1*>(widget); window && !before.contains(widget))
                    popup = window;
            return popup != nullptr;
        },
        8000));
    windows.append(popup);

    // A window for the opener's system, in the normal state, showing the requested page,
    // which still knows its opener.
    EXPECT_EQ(popup->windowTitle(), QStringLiteral("KelvraW4客户端"));
    EXPECT_EQ(popup->systemKey(), QStringLiteral("W4"));
    EXPECT_TRUE(popup->isVisible());
    EXPECT_FALSE(popup->isMaximized());
    EXPECT_FALSE(popup->isMinimized());
    EXPECT_TRUE(opener->WebBrowser1->resizable());
    ASSERT_TRUE(waitForUrl(popup->WebBrowser1,
                           QUrl(QStringLiteral("http://127.0.0.1:2000/W4/popup.html"))));
    EXPECT_EQ(evaluate(popup->WebBrowser1, QStringLiteral("window.opener !== null")).toBool(),
              true);
    // Its own start-up ran and found the system, but the page decides what it shows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup->home == home.toString(); }, 8000));
    QTest::qWait(300);
    EXPECT_EQ(popup->WebBrowser1->url(),
              QUrl(QStringLiteral("http://127.0.0.1:2000/W4/popup.html")));

    // The popup's page closes its window: through the confirmation, and only that window.
    desktop.messageAnswers.enqueue(Answer::Yes);
    QPointer<Form1> closing(popup);
    evaluate(popup->WebBrowser1, QStringLiteral("window.close(); true"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return closing.isNull();
        },
        8000));
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_EQ(desktop.messages[0].title, QStringLiteral("关闭窗口"));
    EXPECT_TRUE(opener->isLoaded());
    EXPECT_TRUE(opener->isVisible());
}

TEST_F(BrowserHosting, NotificationsOnlyFromTheWindowsOwnSystem) {
    BrowserControl browser(desktop, nullptr);
    browser.allowNotificationsFrom(QUrl(QStringLiteral("file:///opt/tolvane/index.htm")));
    browser.allowNotificationsFrom(QUrl(QStringLiteral("http://Erp.Example/W4/")));
    browser.allowNotificationsFrom(QUrl(QStringLiteral("http://127.0.0.1:2000/W4/")));
    const struct {
        const char* origin;
        bool allowed;
    } cases[] = {
        {"http://127.0.0.1:2000", true},
        {"https://127.0.0.1:2000", true}, // host and port decide
        {"http://127.0.0.1:2001", false},
        {"http://127.0.0.1", false},
        {"http://localhost:2000", false}, // the same server by another name
        {"http://erp.example:80", true},  // the default port, names in any case
        {"http://erp.example:8080", false},
        {"http://sub.erp.example", false},
        {"file:///opt/tolvane/index.htm", false}, // the fallback page is no system
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            browser.automationObject()->allowsNotificationsFrom(QUrl(QString::fromUtf8(c.origin))),
            c.allowed)
            << c.origin;
}

TEST_F(BrowserHosting, TheBrowserFillsTheClientArea) {
    writeAddressFile(QStringLiteral("ip-W4.txt"), "127.0.0.3\r\n");
    Form1* window = openWindow(QStringLiteral("W4"));
    for (const QSize size : {QSize(900, 600), QSize(640, 480), QSize(1200, 800)}) {
        window->showNormal();
        window->resize(size);
        QTest::qWait(20);
        QCoreApplication::processEvents();
        const QRect clientArea = window->rect().adjusted(0, window->menuBar()->height(), 0, 0);
        EXPECT_EQ(window->WebBrowser1->geometry(), clientArea);
    }
    window->showMaximized();
    QTest::qWait(20);
    EXPECT_EQ(window->WebBrowser1->geometry(),
              window->rect().adjusted(0, window->menuBar()->height(), 0, 0));
}

TEST_F(BrowserHosting, PagesGetLoginPrintAndDialogBoxes) {
    writeAddressFile(QStringLiteral("ip-W4.txt"), "127.0.0.1\r\n");
    w4->setRoute(QStringLiteral("/W4/"), page("<html><body>W4</body></html>"));
    auto secret = page("<html><body>secret</body></html>");
    secret.basicAuth = "clerk:s3cret";
    w4->setRoute(QStringLiteral("/W4/secret.html"), secret);
    Form1* window = openWindow(QStringLiteral("W4"));
    BrowserControl* browser = window->WebBrowser1;
    ASSERT_TRUE(waitForUrl(browser, QUrl(QStringLiteral("http://127.0.0.1:2000/W4/"))));

    // A page's own boxes reach the user through the desktop.
    desktop.messageAnswers.enqueue(Answer::Yes);
    EXPECT_EQ(evaluate(browser, QStringLiteral("confirm('删除这张单据？')")).toBool(), true);
    desktop.inputAnswers.enqueue(QStringLiteral("42"));
    EXPECT_EQ(evaluate(browser, QStringLiteral("prompt('数量', '1')")).toString(),
              QStringLiteral("42"));
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_EQ(desktop.messages[0].prompt, QStringLiteral("删除这张单据？"));
    EXPECT_EQ(desktop.inputs.last().defaultAnswer, QStringLiteral("1"));

    // window.print() opens the print dialog.
    evaluate(browser, QStringLiteral("window.print(); true"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return desktop.printPreviews == 1; }, 8000));

    // A server that asks who the user is gets a login box; the page then loads.
    desktop.loginAnswers.enqueue(Credentials{QStringLiteral("clerk"), QStringLiteral("s3cret")});
    browser->Navigate(QUrl(QStringLiteral("http://127.0.0.1:2000/W4/secret.html")));
    ASSERT_TRUE(waitForUrl(browser, QUrl(QStringLiteral("http://127.0.0.1:2000/W4/secret.html"))));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return evaluate(browser, QStringLiteral("document.body ? document.body.innerText : ''"))
                       .toString() == QStringLiteral("secret");
        },
        8000));
    ASSERT_EQ(desktop.logins.size(), 1);
    EXPECT_TRUE(desktop.logins[0].contains(QStringLiteral("127.0.0.1")));
}

TEST_F(BrowserHosting, DownloadsAreSavedWithoutOverwriting) {
    QTemporaryDir downloads;
    desktop.downloads = downloads.path();
    QFile existing(downloads.filePath(QStringLiteral("report.csv")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("older");
    existing.close();
    writeAddressFile(QStringLiteral("ip-W4.txt"), "127.0.0.1\r\n");
    w4->setRoute(QStringLiteral("/W4/"), page("<html><body>W4</body></html>"));
    LoopbackServer::Route csv;
    csv.body = "单号,金额\n1,100\n";
    csv.contentType = "application/octet-stream";
    w4->setRoute(QStringLiteral("/W4/report.csv"), csv);
    Form1* window = openWindow(QStringLiteral("W4"));
    ASSERT_TRUE(waitForUrl(window->WebBrowser1, QUrl(QStringLiteral("http://127.0.0.1:2000/W4/"))));

    QSignalSpy reported(window->WebBrowser1, &BrowserControl::downloadReported);
    evaluate(window->WebBrowser1, QStringLiteral("location.href = 'report.csv'; true"));
    ASSERT_TRUE(reported.wait(10000));
    const QString saved = downloads.filePath(QStringLiteral("report (1).csv"));
    EXPECT_TRUE(reported.at(0).at(0).toString().contains(QStringLiteral("report (1).csv")));
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), csv.body);
    QFile older(downloads.filePath(QStringLiteral("report.csv")));
    ASSERT_TRUE(older.open(QIODevice::ReadOnly));
    EXPECT_EQ(older.readAll(), QByteArray("older"));
}

TEST_F(BrowserHosting, TheFallbackPageOffersToOpenAnHttpAddressAnyway) {
    ASSERT_TRUE(QFile::copy(QStringLiteral(TOLVANE_FALLBACK_PAGE),
                            folder.filePath(QStringLiteral("index.htm"))));
    const QString state = QStringLiteral(
        "(function() { var open = document.getElementById('open');"
        "  return JSON.stringify([document.getElementById('address').textContent, !open.hidden,"
        "    open.getAttribute('href') || '', document.querySelectorAll('img, b').length,"
        "    open.textContent]); })()");

    // The system answers only after the check gave up: the fallback page, and one click on.
    writeAddressFile(QStringLiteral("ip-W4.txt"), "127.0.0.1\r\n");
    Form1* window = openWindow(QStringLiteral("W4"));
    BrowserControl* browser = window->WebBrowser1;
    const QUrl home(QStringLiteral("http://127.0.0.1:2000/W4/"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return browser->url().isLocalFile() && !browser->page()->isLoading(); }, 10000));
    EXPECT_EQ(evaluate(browser, state).toString(),
              QStringLiteral("[\"http://127.0.0.1:2000/W4/\",true,\"http://127.0.0.1:2000/W4/\",0,"
                             "\"仍然打开\"]"));
    w4->setRoute(QStringLiteral("/W4/"), page("<html><body>W4</body></html>"));
    evaluate(browser, QStringLiteral("document.getElementById('open').click(); true"));
    ASSERT_TRUE(waitForUrl(browser, home));

    // Only an http:// address gets the link; every address is shown as text.
    const struct {
        const char* address;
        SystemAddress::Fallback why;
        bool link;
    } cases[] = {
        {"http://<b>x</b><img src=x onerror=\"document.title='run'\">:2000/W4/",
         SystemAddress::Fallback::Unreachable, true},
        {"https://127.0.0.1:2000/W4/", SystemAddress::Fallback::BadStatus, false},
        {"javascript:document.title='run'", SystemAddress::Fallback::Unreachable, false},
        {"", SystemAddress::Fallback::EmptyPage, false},
        {"http://127.0.0.1:2000/W4/", SystemAddress::Fallback::LookupFailed, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const QString address = QString::fromUtf8(c.address);
        const QUrl fallback = SystemAddress::fallbackUrl(folder.path(), address, c.why);
        browser->Navigate(fallback);
        ASSERT_TRUE(waitForUrl(browser, fallback));
        const QJsonArray shown =
            QJsonDocument::fromJson(evaluate(browser, state).toString().toUtf8()).array();
        ASSERT_EQ(shown.size(), 5);
        if (c.why != SystemAddress::Fallback::LookupFailed) {
            EXPECT_EQ(shown[0].toString(),
                      address.isEmpty() ? QStringLiteral("（未设置地址）") : address);
        }
        EXPECT_EQ(shown[1].toBool(), c.link);
        EXPECT_EQ(shown[2].toString(), c.link ? address : QString());
        EXPECT_EQ(shown[3].toInt(), 0) << "the address became markup";
        EXPECT_NE(browser->title(), QStringLiteral("run"));
    }
}
