#include "ClientFixture.h"
#include "TestAuthority.h"
#include "client/WindowBadge.h"

#include "browser/Download.h"
#include "browser/DownloadManager.h"
#include "client/SystemAddress.h"
#include "client/WindowBadge.h"
#include "net/TrustedCertificates.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenuBar>
#include <QSslCertificate>
#include <QSslSocket>
#include <QUrlQuery>
#include <QWebEngineHistory>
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

TEST_F(BrowserHosting, TheSystemIsWhereItsAddressLeads) {
    // The system's address sends the browser on to another port, where the system lives.
    LoopbackServer moved, other;
    const QString system = moved.origin() + QStringLiteral("/app/");
    moved.setRoute(QStringLiteral("/app/"), page("<html><body>app</body></html>"));
    other.setRoute(QStringLiteral("/"), page("<html><body>other</body></html>"));
    LoopbackServer::Route redirect;
    redirect.status = 302;
    redirect.location = system.toUtf8();
    w4->setRoute(QStringLiteral("/W4/"), redirect);
    writeAddressFile(QStringLiteral("ip-W4.txt"), "127.0.0.1\r\n");
    Form1* window = openWindow(QStringLiteral("W4"));
    ASSERT_TRUE(waitForUrl(window->WebBrowser1, QUrl(system)));

    const auto permission = [&] {
        evaluate(window->WebBrowser1, QStringLiteral("window.answer = undefined; "
                                                     "Notification.requestPermission()"
                                                     ".then(a => window.answer = a); true"));
        QVariant answer;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                answer = evaluate(window->WebBrowser1, QStringLiteral("window.answer"));
                return answer.isValid();
            },
            8000));
        return answer.toString().toStdString();
    };
    EXPECT_EQ(permission(), "granted");
    BrowserPage* browserPage = window->WebBrowser1->automationObject();
    EXPECT_TRUE(
        browserPage->allowsNotificationsFrom(QUrl(QStringLiteral("http://127.0.0.1:2000"))));
    EXPECT_TRUE(browserPage->allowsNotificationsFrom(QUrl(moved.origin())));
    EXPECT_FALSE(browserPage->allowsNotificationsFrom(QUrl(other.origin())));

    // A page of another origin is refused, though the program itself loaded it.
    window->WebBrowser1->Navigate(QUrl(other.origin() + QStringLiteral("/")));
    ASSERT_TRUE(waitForUrl(window->WebBrowser1, QUrl(other.origin() + QStringLiteral("/"))));
    EXPECT_EQ(permission(), "denied");
    EXPECT_FALSE(browserPage->allowsNotificationsFrom(QUrl(other.origin())));
}

TEST_F(BrowserHosting, ASecurePageOfTheSystemSetsItsCountThroughTheProgram) {
    writeAddressFile(QStringLiteral("ip-W4.txt"), "127.0.0.1\r\n");
    w4->setRoute(QStringLiteral("/W4/"), page("<html><body>W4</body></html>"));
    Form1* window = openWindow(QStringLiteral("W4"));
    ASSERT_TRUE(waitForUrl(window->WebBrowser1, QUrl(w4->origin() + QStringLiteral("/W4/"))));
    ASSERT_TRUE(evaluate(window->WebBrowser1, QStringLiteral("window.isSecureContext")).toBool());
    evaluate(window->WebBrowser1, QStringLiteral("navigator.setAppBadge(5).then(() => "
                                                 "window.outcome = 'ok', e => window.outcome = "
                                                 "e.name); true"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return window->badge() && window->badge()->badge() == Badge::count(5); }, 8000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return evaluate(window->WebBrowser1, QStringLiteral("window.outcome")).toString() ==
                   QStringLiteral("ok");
        },
        8000));
    // Its notifications stay the engine's own.
    EXPECT_TRUE(evaluate(window->WebBrowser1,
                         QStringLiteral("Notification.toString().includes('[native code]')"))
                    .toBool());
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

    QSignalSpy reported(window->downloads(), &DownloadManager::finished);
    evaluate(window->WebBrowser1, QStringLiteral("location.href = 'report.csv'; true"));
    ASSERT_TRUE(reported.wait(10000));
    const QString saved = downloads.filePath(QStringLiteral("report (1).csv"));
    EXPECT_EQ(reported.at(0).at(0).value<Download*>()->path(), saved);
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

    // A refused certificate: what it says of itself is text too, and no link leads on to the
    // engine's error page.
    FetchResult refused;
    refused.outcome = FetchResult::Outcome::Certificate;
    refused.url = QUrl(QStringLiteral("https://10.0.0.5:8443/W4/"));
    refused.certificate.problems = CertificateProblem::NotTrusted | CertificateProblem::WrongName;
    refused.certificate.certificate = {
        QByteArray(32, '\xab'),
        QStringLiteral("CN=<b>x</b><img src=x onerror=\"document.title='run'\">"),
        QStringLiteral("CN=<img src=x onerror=\"document.title='run'\">"),
        QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC),
        QDateTime(QDate(2034, 1, 1), QTime(0, 0), Qt::UTC),
        {QStringLiteral("<b>device.local</b>")}};
    const QUrl fallback = SystemAddress::fallbackUrl(folder.path(), home.toString(), refused);
    browser->Navigate(fallback);
    ASSERT_TRUE(waitForUrl(browser, fallback));
    const QString certificate =
        QStringLiteral("JSON.stringify([document.getElementById('title').textContent,"
                       "  document.getElementById('problems').innerText, "
                       "document.getElementById('fp').textContent,"
                       "  document.getElementById('subject').textContent, "
                       "document.getElementById('at').textContent,"
                       "  document.getElementById('trust').offsetParent !== null,"
                       "  document.getElementById('open').offsetParent !== null,"
                       "  document.querySelectorAll('img, b').length])");
    const QJsonArray page =
        QJsonDocument::fromJson(evaluate(browser, certificate).toString().toUtf8()).array();
    ASSERT_EQ(page.size(), 8);
    EXPECT_EQ(page[0].toString(), QStringLiteral("服务器的证书未被信任"));
    EXPECT_EQ(page[1].toString(),
              QStringLiteral("证书不是由本机信任的机构签发的（例如服务器自己签发的证书）。\n"
                             "证书是为 <b>device.local</b> 签发的，不是为 10.0.0.5。"));
    EXPECT_EQ(page[2].toString(), QStringLiteral("AB:").repeated(31) + QStringLiteral("AB"));
    EXPECT_EQ(page[3].toString(), refused.certificate.certificate.subject);
    EXPECT_EQ(page[4].toString(), QStringLiteral("10.0.0.5:8443"));
    EXPECT_TRUE(page[5].toBool()) << "no button to trust the certificate";
    EXPECT_FALSE(page[6].toBool()) << "a link to the engine's error page";
    EXPECT_EQ(page[7].toInt(), 0) << "the certificate became markup";
    EXPECT_NE(browser->title(), QStringLiteral("run"));
}

// A system whose entry address leads on to a server with a certificate of its own: the user
// trusts it with the fallback page's button, and only there; the browser then accepts it as
// the probe does. Saving another address forgets it.
TEST_F(BrowserHosting, TheUserTrustsTheRefusedCertificateOnTheFallbackPageOnly) {
    ASSERT_TRUE(QFile::copy(QStringLiteral(TOLVANE_FALLBACK_PAGE),
                            folder.filePath(QStringLiteral("index.htm"))));
    TestAuthority authority;
    const LoopbackServer::TlsIdentity own =
        authority.issue(QStringLiteral("IP:127.0.0.1"), /*selfSigned=*/true);
    LoopbackServer secure(0, own);
    secure.setRoute(QStringLiteral("/W4/"), page("<html><body>W4 over https</body></html>"));
    const QUrl secureHome(secure.httpsOrigin() + QStringLiteral("/W4/"));
    LoopbackServer::Route moved;
    moved.status = 302;
    moved.location = secureHome.toString().toUtf8();
    w4->setRoute(QStringLiteral("/W4/"), moved);
    // A page of the system's server that tries to trust from afar.
    w4->setRoute(
        QStringLiteral("/remote.html"),
        page("<html><body><a id=a href='" +
             QUrl::fromLocalFile(folder.filePath(QStringLiteral("index.htm"))).toEncoded() +
             "?act=trust'>x</a><script>document.getElementById('a').click();"
             "document.title = 'clicked';</script></body></html>"));
    const QByteArray fingerprint =
        QSslCertificate::fromPath(own.certificateFile).value(0).digest(QCryptographicHash::Sha256);
    const TrustedCertificates trusted(desktop.configFolder);

    writeAddressFile(QStringLiteral("ip-W4.txt"), "127.0.0.1\r\n");
    Form1* window = openWindow(QStringLiteral("W4"));
    BrowserControl* browser = window->WebBrowser1;
    const QUrl fallback = browser->lastNavigation();
    const QUrlQuery query(fallback);
    ASSERT_EQ(query.queryItemValue(QStringLiteral("why")), QStringLiteral("certificate"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("cert")), QStringLiteral("untrusted"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("fp"), QUrl::FullyDecoded),
              QString::fromLatin1(fingerprint.toHex(':').toUpper()));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("at"), QUrl::FullyDecoded),
              QStringLiteral("127.0.0.1:%1").arg(secure.httpsPort()));
    ASSERT_TRUE(waitForUrl(browser, fallback));

    // A remote page's link to the action does nothing.
    browser->Navigate(QUrl(w4->origin() + QStringLiteral("/remote.html")));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return browser->title() == QStringLiteral("clicked"); }, 8000));
    QTest::qWait(300);
    EXPECT_TRUE(trusted.forSystem(QStringLiteral("ip-W4.txt")).isEmpty());

    // The fallback page's own button on a page that shows another certificate than the probe
    // saw (an older page, a server that changed it) trusts nothing: the page of the
    // certificate the probe saw comes back.
    QUrl forged = fallback;
    QUrlQuery forgedQuery(query);
    forgedQuery.removeQueryItem(QStringLiteral("fp"));
    forgedQuery.addQueryItem(QStringLiteral("fp"), QStringLiteral("00:11").repeated(16));
    forged.setQuery(forgedQuery);
    browser->Navigate(forged);
    ASSERT_TRUE(waitForUrl(browser, forged));
    evaluate(browser, QStringLiteral("document.getElementById('trust').click(); true"));
    ASSERT_TRUE(waitForUrl(browser, fallback));
    EXPECT_TRUE(trusted.forSystem(QStringLiteral("ip-W4.txt")).isEmpty());

    // There, it trusts the one the page shows, at its place; the window opens the system. The
    // trusted-certificates file was damaged meanwhile: it is kept aside, and the user told once.
    QFile damaged(trusted.filePath());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(trusted.filePath()).path()));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("{\"systems\": {\"ip-lb.txt\": [");
    damaged.close();
    QSignalSpy started(window, &Form1::startupFinished);
    evaluate(browser, QStringLiteral("document.getElementById('trust').click(); true"));
    // The start-up may end before the script's answer is back.
    ASSERT_TRUE(!started.isEmpty() || started.wait(8000));
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_EQ(desktop.messages[0].title, QStringLiteral("信任证书"));
    const QStringList aside = QDir(QFileInfo(trusted.filePath()).path())
                                  .entryList({QStringLiteral("*.damaged-*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(desktop.messages[0].prompt.contains(aside[0]))
        << desktop.messages[0].prompt.toStdString();
    EXPECT_EQ(trusted.forSystem(QStringLiteral("ip-W4.txt")),
              (QList<TrustedCertificate>{
                  {QStringLiteral("127.0.0.1"), secure.httpsPort(), fingerprint}}));
    ASSERT_TRUE(waitForUrl(window->WebBrowser1, secureHome));
    EXPECT_EQ(evaluate(window->WebBrowser1, QStringLiteral("document.body.textContent")).toString(),
              QStringLiteral("W4 over https"));

    // Alt+Left back to the certificate page, whose offer is over: its button brings the system
    // back, not a page without an address, and trusts nothing more.
    browser->page()->triggerAction(QWebEnginePage::Back);
    ASSERT_TRUE(waitForUrl(browser, fallback));
    evaluate(browser, QStringLiteral("document.getElementById('trust').click(); true"));
    ASSERT_TRUE(waitForUrl(browser, secureHome));
    EXPECT_EQ(evaluate(browser, QStringLiteral("document.body.textContent")).toString(),
              QStringLiteral("W4 over https"));
    EXPECT_EQ(trusted.forSystem(QStringLiteral("ip-W4.txt")).size(), 1);

    // A new address for the system: its certificate is forgotten.
    desktop.inputAnswers.enqueue(QStringLiteral("127.0.0.3"));
    desktop.messageAnswers.enqueue(Answer::Yes);
    window->serverCommand(0);
    EXPECT_TRUE(trusted.forSystem(QStringLiteral("ip-W4.txt")).isEmpty());
    waitForStartup(window);
}

// A server that changes its certificate with every connection (A, B, A, B, ...): whichever
// certificate page the user trusts on, exactly the certificate that page shows is trusted, or
// nothing is and the page of the one the probe met comes instead; never one the user did not
// see there.
TEST_F(BrowserHosting, AServerThatChangesItsCertificateGetsTrustedOnlyWhatThePageShowed) {
    ASSERT_TRUE(QFile::copy(QStringLiteral(TOLVANE_FALLBACK_PAGE),
                            folder.filePath(QStringLiteral("index.htm"))));
    TestAuthority authority;
    const QList<LoopbackServer::TlsIdentity> inTurn{
        authority.issue(QStringLiteral("IP:127.0.0.1"), /*selfSigned=*/true),
        authority.issue(QStringLiteral("IP:127.0.0.1"), /*selfSigned=*/true)};
    // The two certificates by name, "A" and "B"; any other fingerprint as it is.
    QList<QByteArray> fingerprints;
    for (const LoopbackServer::TlsIdentity& each : inTurn)
        fingerprints << QSslCertificate::fromPath(each.certificateFile)
                            .value(0)
                            .digest(QCryptographicHash::Sha256);
    const auto name = [&](const QByteArray& sha256) -> std::string {
        const qsizetype i = fingerprints.indexOf(sha256);
        return i == 0 ? "A" : i == 1 ? "B" : sha256.toHex().toStdString();
    };
    const auto other = [](const std::string& certificate) {
        return certificate == "A" ? std::string("B") : std::string("A");
    };
    LoopbackServer changing(0, inTurn);
    changing.setRoute(QStringLiteral("/W4/"), page("<html><body>W4 over https</body></html>"));
    LoopbackServer::Route moved;
    moved.status = 302;
    moved.location = (changing.httpsOrigin() + QStringLiteral("/W4/")).toUtf8();
    w4->setRoute(QStringLiteral("/W4/"), moved);
    const QString system = QStringLiteral("ip-W4.txt");
    TrustedCertificates trusted(desktop.configFolder);
    const auto trustedHere = [&] {
        std::vector<std::string> names;
        for (const TrustedCertificate& each : trusted.forSystem(system)) {
            EXPECT_EQ(each.port, changing.httpsPort());
            names.push_back(name(each.sha256));
        }
        return names;
    };

    writeAddressFile(system, "127.0.0.1\r\n");
    Form1* window = openWindow(QStringLiteral("W4"));
    // The certificate on the certificate page the window shows; empty for any other page.
    const auto shown = [&] {
        const QUrl url = window->WebBrowser1->url();
        if (!url.isLocalFile() || window->WebBrowser1->page()->isLoading())
            return std::string();
        return name(
            QByteArray::fromHex(QUrlQuery(url)
                                    .queryItemValue(QStringLiteral("fp"), QUrl::FullyDecoded)
                                    .remove(QLatin1Char(':'))
                                    .toLatin1()));
    };
    // "信任此证书并打开" on the page shown; true once the window has done with it: a new start-up,
    // or another page.
    const auto trustOnPage = [&] {
        BrowserControl* browser = window->WebBrowser1;
        const QUrl before = browser->url();
        QSignalSpy started(window, &Form1::startupFinished);
        evaluate(browser, QStringLiteral("document.getElementById('trust').click(); true"));
        return QTest::qWaitFor(
            [&] {
                return !started.isEmpty() ||
                       (browser->url() != before && !browser->page()->isLoading());
            },
            10000);
    };
    // After "信任此证书并打开" on the page of `onPage`: whether the window went on to a certificate
    // page, which then shows the other certificate, the one the probe met.
    const auto pageAfterTrust = [&](const std::string& onPage) {
        const QUrl next = window->WebBrowser1->lastNavigation();
        if (!next.isLocalFile())
            return false;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return window->WebBrowser1->url() == next && !shown().empty(); }, 10000));
        EXPECT_EQ(shown(), other(onPage));
        return true;
    };
    const auto altLeft = [&] {
        BrowserControl* browser = window->WebBrowser1;
        const int at = browser->page()->history()->currentItemIndex();
        window->activateWindow();
        browser->focusProxy()->setFocus();
        QTest::keyClick(browser->focusProxy(), Qt::Key_Left, Qt::AltModifier);
        return at > 0 && QTest::qWaitFor(
                             [&] {
                                 QWebEngineHistory* history = browser->page()->history();
                                 return history->currentItemIndex() == at - 1 &&
                                        browser->url() == history->itemAt(at - 1).url() &&
                                        !browser->page()->isLoading();
                             },
                             10000);
    };

    // The page the probe showed: its certificate is trusted, in place of any other. The probe
    // that follows races the browser for the server's next certificate; when it meets the one
    // trusted the system opens (or the engine refuses the browser the other one), and the test
    // starts over (the trust forgotten, "重新开始"), until a probe meets the other one and its
    // page comes.
    std::string trustedBefore; // its page, back in the history behind the page of the other
    for (int attempt = 0; attempt < 20 && trustedBefore.empty(); ++attempt) {
        SCOPED_TRACE(attempt);
        if (shown().empty()) {
            trusted.forget(system);
            desktop.messageAnswers.enqueue(Answer::Yes);
            window->fileCommand(0);
            ASSERT_TRUE(waitForStartup(window));
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !shown().empty(); }, 10000));
        const std::string seen = shown();
        ASSERT_TRUE(seen == "A" || seen == "B") << seen;
        if (attempt % 2 == 1) {
            // Another client takes a turn of the server now and then while the user reads the
            // page, as other users of an office's server do, so that the probe's turn varies.
            QSslSocket another;
            another.setPeerVerifyMode(QSslSocket::VerifyNone);
            another.connectToHostEncrypted(QStringLiteral("127.0.0.1"), changing.httpsPort());
            ASSERT_TRUE(another.waitForEncrypted(5000));
        }
        ASSERT_TRUE(trustOnPage());
        ASSERT_EQ(trustedHere(), std::vector<std::string>{seen});
        if (pageAfterTrust(seen))
            trustedBefore = seen;
    }
    ASSERT_FALSE(trustedBefore.empty()) << "no probe met the other certificate";
    const std::string probed = other(trustedBefore);

    // Each row: how the user reaches a page, the fingerprint it shows, and what is trusted after
    // "信任此证书并打开" there, and whether the page of the other certificate must come.
    const struct {
        const char* name;
        std::function<bool()> reach;
        std::string onPage;
        std::vector<std::string> trustedAfter;
        bool pageComes; // else it may, as the probe that follows meets one or the other
    } rows[] = {
        {"Alt+Left to the page of the certificate trusted before",
         [&] {
             for (int back = 0; back < 3 && shown() != trustedBefore; ++back)
                 if (!altLeft())
                     return false;
             return shown() == trustedBefore;
         },
         trustedBefore,
         {trustedBefore},
         true},
        {"the page of the certificate the probe met, shown again",
         [] { return true; },
         probed,
         {probed},
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(row.reach());
        ASSERT_EQ(shown(), row.onPage);
        ASSERT_TRUE(trustOnPage());
        EXPECT_EQ(trustedHere(), row.trustedAfter);
        const bool pageCame = pageAfterTrust(row.onPage);
        if (row.pageComes) {
            EXPECT_TRUE(pageCame);
        }
    }
}
