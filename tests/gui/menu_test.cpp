#include "ClientFixture.h"

#include <QDir>
#include <QMenuBar>
#include <QProcess>

using namespace tolvane;
using namespace tolvane::test;

class Menus : public ClientFixture {};

TEST_F(Menus, MenuBarInOrderWithPlainCaptions) {
    writeAddressFile(QStringLiteral("ip-W4.txt"), "127.0.0.3\r\n");
    Form1* window = openWindow(QStringLiteral("W4"));
    QStringList titles;
    for (QAction* menu : window->menuBar()->actions())
        titles << menu->text();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("文件(F)"), QStringLiteral("服务器设置"),
                                   QStringLiteral("网络(E)"), QStringLiteral("帮助(H)")}));
    const QStringList items{window->fileItem(0)->text(),    window->fileItem(1)->text(),
                            window->fileItem(2)->text(),    window->serverItem(0)->text(),
                            window->serverItem(1)->text(),  window->serverItem(2)->text(),
                            window->networkItem(0)->text(), window->networkItem(1)->text(),
                            window->aboutItem()->text(),    window->checkUpdatesItem()->text()};
    EXPECT_EQ(items,
              (QStringList{QStringLiteral("重新开始"), QStringLiteral("试用登录"),
                           QStringLiteral("关闭"), QStringLiteral("KelvraBizmo服务器"),
                           QStringLiteral("Kelvra财管服务器"), QStringLiteral("KelvraLB服务器"),
                           QStringLiteral("更多软件"), QStringLiteral("网址大全"),
                           QStringLiteral("关于我们"), QStringLiteral("检查更新")}));
    for (QAction* menu : window->menuBar()->actions())
        for (QAction* item : menu->menu()->actions())
            EXPECT_TRUE(item->shortcut().isEmpty());
}

TEST_F(Menus, ServerSettingsTable) {
    w4->setRoute(QStringLiteral("/W4/"), page("<html>W4</html>"));
    port99->setRoute(QStringLiteral("/LB"), page("<html>LB</html>"));
    port99->setRoute(QStringLiteral("/cw/zzpc/"), page("<html>shop</html>"));
    const struct {
        QString key;
        const char* file;
        int item;
        QString answer;
        Answer confirm;
        const char* port;
        QString homeAfter; // the address the window shows afterwards
    } rows[] = {
        {QStringLiteral("W4"), "ip-W4.txt", 0, QStringLiteral("127.0.0.1"), Answer::Yes, "2000",
         QStringLiteral("http://127.0.0.1:2000/W4/")},
        {QStringLiteral("W4"), "ip-W4.txt", 1, QStringLiteral("127.0.0.1"), Answer::No, "88",
         QStringLiteral("http://127.0.0.3:2000/W4/")},
        {QStringLiteral("W4"), "ip-W4.txt", 2, QString(), Answer::Yes, "99",
         QStringLiteral("http://127.0.0.3:2000/W4/")},
        {QStringLiteral("W4"), "ip-W4.txt", 0, QString(), Answer::No, "2000",
         QStringLiteral("http://127.0.0.3:2000/W4/")},
        // The item names a port; the window's own file is written whichever item it is.
        {QStringLiteral("LB"), "ip-lb.txt", 0, QStringLiteral("127.0.0.1"), Answer::Yes, "2000",
         QStringLiteral("http://127.0.0.1:99/LB")},
        {QStringLiteral("tmfks"), "ip-cg.txt", 1, QStringLiteral("127.0.0.1"), Answer::Yes, "88",
         QStringLiteral("http://127.0.0.1:99/cw/zzpc/")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(
            (row.key + QLatin1Char(' ') + QString::number(row.item) + QLatin1Char(' ') + row.answer)
                .toStdString());
        const QString file = QString::fromUtf8(row.file);
        writeAddressFile(file, "127.0.0.3\r\n");
        Form1* window = openWindow(row.key);
        ASSERT_EQ(window->z, QStringLiteral("127.0.0.3"));

        desktop.inputAnswers.enqueue(row.answer);
        desktop.messageAnswers.enqueue(row.confirm);
        QSignalSpy started(window, &Form1::startupFinished);
        window->serverCommand(row.item);

        ASSERT_FALSE(desktop.inputs.isEmpty());
        const ShownInput& box = desktop.inputs.last();
        const QString port = QString::fromLatin1(row.port);
        EXPECT_EQ(box.prompt,
                  QStringLiteral("服务器设置\r\n\r\n请填写内网IP或互联网域名，并将路由器") + port +
                      QStringLiteral("端口映射到服务器") + port + QStringLiteral("端口。"));
        EXPECT_EQ(box.title, QStringLiteral("192.168.0.10"));
        EXPECT_EQ(box.defaultAnswer, QStringLiteral("127.0.0.3"));
        EXPECT_EQ(addressFile(file), row.answer.isEmpty() ? QByteArray("127.0.0.3\r\n")
                                                          : row.answer.toUtf8() + "\r\n");

        if (row.confirm == Answer::Yes) {
            ASSERT_TRUE(started.wait(8000));
            EXPECT_TRUE(window->isMaximized());
            EXPECT_FALSE(window->isInTray());
        } else {
            EXPECT_TRUE(window->isVisible());
            EXPECT_TRUE(window->isMinimized());
            EXPECT_TRUE(window->isInTray());
        }
        EXPECT_EQ(window->systemKey(), row.key);
        EXPECT_EQ(window->windowTitle(), SystemCatalogue::windowCaption(row.key));
        EXPECT_EQ(window->home, row.homeAfter);
    }
}

TEST_F(Menus, FinanceWindowsShareTheirAddressFile) {
    port88->setRoute(QStringLiteral("/cw/"), page("<html>pro</html>"));
    port99->setRoute(QStringLiteral("/cw/zzpc/"), page("<html>shop</html>"));
    writeAddressFile(QStringLiteral("ip-cg.txt"), "127.0.0.3\r\n");
    Form1* pro = openWindow(QStringLiteral("tmfk"));
    Form1* shop = openWindow(QStringLiteral("tmfks"));

    desktop.inputAnswers.enqueue(QStringLiteral("127.0.0.1"));
    desktop.messageAnswers.enqueue(Answer::Yes);
    QSignalSpy proStarted(pro, &Form1::startupFinished);
    pro->serverCommand(1);
    ASSERT_TRUE(proStarted.wait(8000));
    EXPECT_EQ(shop->z, QStringLiteral("127.0.0.3")); // not told until it reloads itself

    desktop.messageAnswers.enqueue(Answer::Yes);
    QSignalSpy shopStarted(shop, &Form1::startupFinished);
    shop->fileCommand(0);
    ASSERT_TRUE(shopStarted.wait(8000));
    EXPECT_EQ(shop->z, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(shop->WebBrowser1->lastNavigation(),
              QUrl(QStringLiteral("http://127.0.0.1:99/cw/zzpc/")));
}

TEST_F(Menus, AFailedSaveKeepsTheWindowAndTheOldFile) {
    writeAddressFile(QStringLiteral("ip-W4.txt"), "127.0.0.3\r\n");
    Form1* window = openWindow(QStringLiteral("W4"));
    // Even root cannot write into an immutable folder: neither beside the program nor in the
    // user's own configuration folder.
    if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), folder.path()}) != 0)
        GTEST_SKIP() << "this file system cannot make a folder immutable";
    QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), configFolder.path()});
    desktop.inputAnswers.enqueue(QStringLiteral("127.0.0.9"));
    window->serverCommand(0);
    QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), folder.path()});
    QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), configFolder.path()});

    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_TRUE(desktop.messages[0].prompt.contains(QStringLiteral("ip-W4.txt")));
    EXPECT_EQ(addressFile(QStringLiteral("ip-W4.txt")), QByteArray("127.0.0.3\r\n"));
    EXPECT_TRUE(window->isLoaded());
    EXPECT_TRUE(window->isMaximized());
    EXPECT_EQ(window->z, QStringLiteral("127.0.0.3"));
}

// An installed program: the folder beside it is not the user's to write, so the address goes to
// the user's own copy, and the window (pathZ, the reload) follows that file from then on.
TEST_F(Menus, AnAddressTheProgramFolderCannotTakeGoesToTheUsersCopy) {
    w4->setRoute(QStringLiteral("/W4/"), page("<html>W4</html>"));
    writeAddressFile(QStringLiteral("ip-W4.txt"), "127.0.0.3\r\n"); // the administrator's preset
    Form1* window = openWindow(QStringLiteral("W4"));
    EXPECT_EQ(window->pathZ, folder.filePath(QStringLiteral("ip-W4.txt")));
    if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), folder.path()}) != 0)
        GTEST_SKIP() << "this file system cannot make a folder immutable";
    desktop.inputAnswers.enqueue(QStringLiteral("127.0.0.1"));
    desktop.messageAnswers.enqueue(Answer::Yes);
    QSignalSpy started(window, &Form1::startupFinished);
    window->serverCommand(0);
    const bool reloaded = started.wait(8000);
    QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), folder.path()});

    ASSERT_TRUE(reloaded);
    const QString own = QDir(desktop.configFolder).filePath(QStringLiteral("ip-W4.txt"));
    EXPECT_EQ(window->pathZ, own);
    EXPECT_EQ(addressFile(QStringLiteral("ip-W4.txt")), QByteArray("127.0.0.3\r\n"));
    QFile saved(own);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("127.0.0.1\r\n"));
    EXPECT_EQ(window->z, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(window->WebBrowser1->lastNavigation(),
              QUrl(QStringLiteral("http://127.0.0.1:2000/W4/")));
    EXPECT_EQ(desktop.messages.size(), 1); // the close question only, no failed save
}

TEST_F(Menus, FileNetworkAndHelpCommands) {
    w4->setRoute(QStringLiteral("/W4/"), page("<html>W4</html>"));
    writeAddressFile(QStringLiteral("ip-W4.txt"), "127.0.0.1\r\n");
    Form1* window = openWindow(QStringLiteral("W4"));
    const QUrl systemPage = window->WebBrowser1->lastNavigation();

    window->networkCommand(0);
    window->networkCommand(1);
    EXPECT_EQ(desktop.opened,
              (QList<QUrl>{QUrl(QString::fromUtf8(VendorSite) + QStringLiteral("/mysoft/")),
                           QUrl(QString::fromUtf8(VendorDirectorySite))}));
    EXPECT_EQ(window->WebBrowser1->lastNavigation(), systemPage);

    window->aboutCommand();
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_EQ(desktop.messages[0].title, QStringLiteral("W4系统"));
    EXPECT_EQ(desktop.messages[0].icon, BoxIcon::Information);
    EXPECT_EQ(desktop.messages[0].buttons, Buttons::Ok);
    EXPECT_FALSE(desktop.messages[0].prompt.contains(QLatin1Char('\r')));

    window->fileCommand(1);
    EXPECT_EQ(window->WebBrowser1->lastNavigation(),
              QUrl(QString::fromUtf8(VendorSite) + QStringLiteral("/app.asp")));

    window->fileCommand(2);
    EXPECT_EQ(desktop.endCount, 1);
    EXPECT_EQ(desktop.messages.size(), 1); // no confirmation on the way out
}
