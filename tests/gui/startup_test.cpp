#include "ClientFixture.h"

#include <QAccessible>
#include <QLabel>

#include <QDir>
#include <QTimer>
#include <QUrlQuery>

using namespace tolvane;
using namespace tolvane::test;

namespace {

struct StartupCase {
    const char* name;
    QString key;
    const char* file;   // address file name
    QByteArray content; // nullptr: no file
    bool fileExists;
    QString lookupCode; // the lookup table of the service
    QByteArray lookupAnswer;
    LoopbackServer::Route system;
    // expectations
    QString caption;
    WindowIcon icon;
    QString z;
    QString home;
    QStringList lookupRequests;
    QStringList systemRequests;
    const char* fallback; // nullptr: the browser shows home; else the reason in "why"
};

LoopbackServer* serverFor(const QString& home, LoopbackServer* w4, LoopbackServer* p88,
                          LoopbackServer* p99) {
    if (home.contains(QStringLiteral(":2000/")))
        return w4;
    if (home.contains(QStringLiteral(":88/")))
        return p88;
    return p99;
}

} // namespace

class Startup : public ClientFixture {
protected:
    // A W4 window whose system takes `delayMs` to answer, opened without waiting for it.
    Form1* openWithSlowSystem(int delayMs) {
        writeAddressFile(QStringLiteral("ip-W4.txt"), "127.0.0.1\r\n");
        auto slow = page("<html>slow</html>");
        slow.delayMs = delayMs;
        w4->setRoute(QStringLiteral("/W4/"), slow);
        auto* window = new Form1(desktop, QStringLiteral("W4"));
        windows.append(window);
        return window;
    }
};

TEST_F(Startup, OutcomeTable) {
    const auto ok = page("<html><body>登录</body></html>");
    const QString code = QStringLiteral("acme");
    const StartupCase cases[] = {
        {"ip address",
         QStringLiteral("W4"),
         "ip-W4.txt",
         "127.0.0.1\r\n",
         true,
         {},
         {},
         ok,
         QStringLiteral("KelvraW4客户端"),
         WindowIcon::Own,
         QStringLiteral("127.0.0.1"),
         QStringLiteral("http://127.0.0.1:2000/W4/"),
         {},
         {QStringLiteral("/W4/")},
         nullptr},
        {"lb",
         QStringLiteral("LB"),
         "ip-lb.txt",
         "127.0.0.1\r\n",
         true,
         {},
         {},
         ok,
         QStringLiteral("KelvraLB客户端"),
         WindowIcon::Img2,
         QStringLiteral("127.0.0.1"),
         QStringLiteral("http://127.0.0.1:99/LB"),
         {},
         {QStringLiteral("/LB")},
         nullptr},
        {"default key",
         QStringLiteral("更多管理软件>>>"),
         "ip-W4.txt",
         "127.0.0.1\r\n",
         true,
         {},
         {},
         ok,
         QStringLiteral("Kelvra更多管理软件>>>客户端"),
         WindowIcon::Own,
         QStringLiteral("127.0.0.1"),
         QStringLiteral("http://127.0.0.1:99/LB"),
         {},
         {QStringLiteral("/LB")},
         nullptr},
        {"short code",
         QStringLiteral("tmfk"),
         "ip-cg.txt",
         "acme\r\n",
         true,
         code,
         "127.0.0.1",
         ok,
         QStringLiteral("Kelvratmfk客户端"),
         WindowIcon::Img1,
         QStringLiteral("127.0.0.1"),
         QStringLiteral("http://127.0.0.1:88/cw/"),
         {QStringLiteral("/union/lip.asp?z=acme")},
         {QStringLiteral("/cw/")},
         nullptr},
        {"chinese code, answer with a line end",
         QStringLiteral("tmfks"),
         "ip-cg.txt",
         "\xd6\xd0\r\n",
         true,
         QStringLiteral("中"),
         "127.0.0.1\r\n",
         ok,
         QStringLiteral("Kelvratmfks客户端"),
         WindowIcon::Img1,
         QStringLiteral("127.0.0.1"),
         QStringLiteral("http://127.0.0.1:99/cw/zzpc/"),
         {QStringLiteral("/union/lip.asp?z=%E4%B8%AD")},
         {QStringLiteral("/cw/zzpc/")},
         nullptr},
        {"no file asks with the empty code",
         QStringLiteral("W4"),
         "ip-W4.txt",
         {},
         false,
         {},
         {},
         ok,
         QStringLiteral("KelvraW4客户端"),
         WindowIcon::Own,
         QString(),
         QStringLiteral("http://:2000/W4/"),
         {QStringLiteral("/union/lip.asp?z=")},
         {},
         "lookup"},
        {"lookup answers garbage",
         QStringLiteral("W4"),
         "ip-W4.txt",
         "acme\r\n",
         true,
         code,
         "<html>error</html>",
         ok,
         QStringLiteral("KelvraW4客户端"),
         WindowIcon::Own,
         code,
         QStringLiteral("http://acme:2000/W4/"),
         {QStringLiteral("/union/lip.asp?z=acme")},
         {},
         "lookup"},
        {"probe empty",
         QStringLiteral("W4"),
         "ip-W4.txt",
         "127.0.0.1\r\n",
         true,
         {},
         {},
         page(""),
         QStringLiteral("KelvraW4客户端"),
         WindowIcon::Own,
         QStringLiteral("127.0.0.1"),
         QStringLiteral("http://127.0.0.1:2000/W4/"),
         {},
         {QStringLiteral("/W4/")},
         "empty"},
        {"probe 404",
         QStringLiteral("W4"),
         "ip-W4.txt",
         "127.0.0.1\r\n",
         true,
         {},
         {},
         page("gone", 404),
         QStringLiteral("KelvraW4客户端"),
         WindowIcon::Own,
         QStringLiteral("127.0.0.1"),
         QStringLiteral("http://127.0.0.1:2000/W4/"),
         {},
         {QStringLiteral("/W4/")},
         "status"},
        {"probe page says 不存在",
         QStringLiteral("W4"),
         "ip-W4.txt",
         "127.0.0.1\r\n",
         true,
         {},
         {},
         page("<p>用户不存在</p>"),
         QStringLiteral("KelvraW4客户端"),
         WindowIcon::Own,
         QStringLiteral("127.0.0.1"),
         QStringLiteral("http://127.0.0.1:2000/W4/"),
         {},
         {QStringLiteral("/W4/")},
         "refused"},
        {"nobody listens",
         QStringLiteral("W4"),
         "ip-W4.txt",
         "127.0.0.3\r\n",
         true,
         {},
         {},
         ok,
         QStringLiteral("KelvraW4客户端"),
         WindowIcon::Own,
         QStringLiteral("127.0.0.3"),
         QStringLiteral("http://127.0.0.3:2000/W4/"),
         {},
         {},
         "unreachable"},
        {"a port of its own is not parsed",
         QStringLiteral("W4"),
         "ip-W4.txt",
         "127.0.0.1:2001\r\n",
         true,
         {},
         {},
         ok,
         QStringLiteral("KelvraW4客户端"),
         WindowIcon::Own,
         QStringLiteral("127.0.0.1:2001"),
         QStringLiteral("http://127.0.0.1:2001:2000/W4/"),
         {},
         {},
         "broken"},
    };
    for (const StartupCase& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(folder.filePath(QString::fromUtf8(c.file)));
        if (c.fileExists)
            writeAddressFile(QString::fromUtf8(c.file), c.content);
        lookup->clearRequests();
        if (!c.lookupCode.isEmpty())
            lookup->setLookup(c.lookupCode, c.lookupAnswer);
        LoopbackServer* system = serverFor(c.home, w4.get(), port88.get(), port99.get());
        for (LoopbackServer* server : {w4.get(), port88.get(), port99.get()})
            server->clearRequests();
        system->setRoute(QUrl(c.home).path().isEmpty() ? QStringLiteral("/")
                                                       : QUrl(c.home, QUrl::TolerantMode).path(),
                         c.system);

        Form1* window = openWindow(c.key);
        ASSERT_TRUE(window->isLoaded());
        EXPECT_EQ(window->windowTitle(), c.caption);
        EXPECT_EQ(window->currentIcon(), c.icon);
        EXPECT_EQ(window->pathZ, QDir(folder.path()).filePath(QString::fromUtf8(c.file)));
        EXPECT_EQ(window->z, c.z);
        EXPECT_EQ(window->home, c.home);
        EXPECT_EQ(lookup->requests(), c.lookupRequests);
        EXPECT_EQ(system->requests(), c.systemRequests);
        EXPECT_TRUE(window->isMaximized());
        const QUrl shown = window->WebBrowser1->lastNavigation();
        if (!c.fallback) {
            EXPECT_EQ(shown, QUrl(c.home));
        } else {
            EXPECT_EQ(shown.toLocalFile(),
                      QDir(folder.path()).filePath(QStringLiteral("index.htm")));
            const QUrlQuery query(shown);
            EXPECT_EQ(query.queryItemValue(QStringLiteral("u"), QUrl::FullyDecoded), c.home);
            EXPECT_EQ(query.queryItemValue(QStringLiteral("why")), QString::fromUtf8(c.fallback));
        }
        // A window on the fallback page retries by itself: it would ask during the next row.
        delete window;
    }
}

TEST_F(Startup, ReloadAfterTheFileWasDeletedKeepsTheAddress) {
    writeAddressFile(QStringLiteral("ip-W4.txt"), "127.0.0.1\r\n");
    w4->setRoute(QStringLiteral("/W4/"), page("<html>W4</html>"));
    Form1* window = openWindow(QStringLiteral("W4"));
    ASSERT_EQ(window->z, QStringLiteral("127.0.0.1"));

    QFile::remove(folder.filePath(QStringLiteral("ip-W4.txt")));
    w4->clearRequests();
    desktop.messageAnswers.enqueue(Answer::Yes);
    QSignalSpy started(window, &Form1::startupFinished);
    window->fileCommand(0);
    ASSERT_TRUE(started.wait(8000));
    EXPECT_EQ(window->z, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(window->WebBrowser1->lastNavigation(),
              QUrl(QStringLiteral("http://127.0.0.1:2000/W4/")));
    EXPECT_EQ(w4->requests(), QStringList{QStringLiteral("/W4/")});
    EXPECT_TRUE(lookup->requests().isEmpty());
}

TEST_F(Startup, AnotherRunningCopyEndsTheProcess) {
    desktop.copies = 2;
    Form1* window = openWindow(QStringLiteral("W4"));
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_EQ(desktop.messages[0].title, QStringLiteral("W4系统"));
    EXPECT_EQ(desktop.messages[0].prompt,
              QStringLiteral("W4系统程序已在运行，请检查正在运行的程序图标，并双击恢复其窗口！\r\r"
                             "若找不到图标或窗口，请重启系统。"));
    EXPECT_EQ(desktop.messages[0].icon, BoxIcon::Information);
    EXPECT_EQ(desktop.messages[0].buttons, Buttons::Ok);
    EXPECT_EQ(desktop.runningCopyCalls, 1); // after OK: the running copy shows its windows
    EXPECT_EQ(desktop.endCount, 1);
    EXPECT_FALSE(window->isLoaded());
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(w4->requests().isEmpty());
    EXPECT_TRUE(lookup->requests().isEmpty());
}

TEST_F(Startup, ASlowServerDoesNotHoldUpOtherWindows) {
    Form1* window = openWithSlowSystem(400);
    QSignalSpy started(window, &Form1::startupFinished);
    window->open();
    // The window is up at once, and the event loop keeps turning while the server thinks.
    EXPECT_TRUE(window->isVisible());
    bool otherWorkRan = false;
    QTimer::singleShot(20, [&] { otherWorkRan = started.isEmpty(); });
    ASSERT_TRUE(started.wait(8000));
    EXPECT_TRUE(otherWorkRan);
    EXPECT_EQ(window->WebBrowser1->lastNavigation(),
              QUrl(QStringLiteral("http://127.0.0.1:2000/W4/")));
}

TEST_F(Startup, AResultArrivingAfterAReloadIsDropped) {
    Form1* window = openWithSlowSystem(300);
    QSignalSpy started(window, &Form1::startupFinished);
    window->open();
    // Point the file elsewhere and reload before the first probe answers.
    writeAddressFile(QStringLiteral("ip-W4.txt"), "127.0.0.3\r\n");
    desktop.messageAnswers.enqueue(Answer::Yes);
    window->fileCommand(0);
    ASSERT_TRUE(started.wait(8000));
    QTest::qWait(600); // the first probe's answer has come and gone
    EXPECT_EQ(started.size(), 1);
    EXPECT_EQ(window->home, QStringLiteral("http://127.0.0.3:2000/W4/"));
    EXPECT_EQ(
        QUrlQuery(window->WebBrowser1->lastNavigation()).queryItemValue(QStringLiteral("why")),
        QStringLiteral("unreachable"));
}

TEST_F(Startup, AnUnreachableLookupServiceLeavesTheCodeAndProbesNothing) {
    writeAddressFile(QStringLiteral("ip-W4.txt"), "acme\r\n");
    LoopbackServer::Route gone;
    gone.mode = LoopbackServer::Mode::Close;
    lookup->setRoute(QStringLiteral("/union/lip.asp"), gone);
    w4->setRoute(QStringLiteral("/W4/"), page("<html>W4</html>"));

    Form1* window = openWindow(QStringLiteral("W4"));
    EXPECT_EQ(window->z, QStringLiteral("acme"));
    EXPECT_EQ(window->home, QStringLiteral("http://acme:2000/W4/"));
    EXPECT_EQ(lookup->requests(), QStringList{QStringLiteral("/union/lip.asp?z=acme")});
    EXPECT_TRUE(w4->requests().isEmpty());
    const QUrlQuery query(window->WebBrowser1->lastNavigation());
    EXPECT_EQ(query.queryItemValue(QStringLiteral("why")), QStringLiteral("lookup"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("code")), QStringLiteral("acme"));
}

TEST_F(Startup, TheLoadingViewAndTheCrashNoticeAreAlertsWithTheirText) {
    Form1* window = openWithSlowSystem(1500);
    QSignalSpy started(window, &Form1::startupFinished);
    window->open();
    QLabel* loading = nullptr;
    for (QLabel* label : window->findChildren<QLabel*>())
        if (label->isVisible() && label->text() == QStringLiteral("正在连接服务器…"))
            loading = label;
    const struct {
        const char* what;
        QWidget* widget;
        QString name;
        QString description;
    } rows[] = {
        {"the loading view", loading, QStringLiteral("正在连接服务器…"), QString()},
        {"the crash notice",
         window->WebBrowser1->findChild<QWidget*>(QStringLiteral("crashNotice")),
         QStringLiteral("此网页意外终止"),
         QStringLiteral("显示此网页的进程在一分钟内两次意外终止，因此没有再自动重新加载。")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_NE(row.widget, nullptr);
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(row.widget);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->role(), QAccessible::AlertMessage);
        EXPECT_EQ(read->text(QAccessible::Name), row.name);
        EXPECT_EQ(read->text(QAccessible::Description), row.description);
    }
    EXPECT_TRUE(started.wait(8000));
}
