#include "ClientFixture.h"

#include "launcher/OpenRequests.h"
#include "launcher/Tolvane.h"

#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QWebEnginePage>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// Counts the times a window was shown.
class ShowCounter final : public QObject {
public:
    explicit ShowCounter(QWidget* window) { window->installEventFilter(this); }
    int shown = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show)
            ++shown;
        return false;
    }
};

QList<Form1*> windowsOf(const QString& key) {
    QList<Form1*> found;
    for (Form1* window : clientWindows())
        if (window->isLoaded() && window->systemKey() == key)
            found.append(window);
    return found;
}

} // namespace

class DesktopStart : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        if (IsSkipped())
            return;
        writeAddressFile(QStringLiteral("ip-W4.txt"), "127.0.0.1\r\n");
        writeAddressFile(QStringLiteral("ip-lb.txt"), "127.0.0.1\r\n");
        w4->setRoute(QStringLiteral("/W4/"), page("<html><body>W4</body></html>"));
        port99->setRoute(QStringLiteral("/LB"), page("<html><body>LB</body></html>"));
        qputenv("XDG_CONFIG_HOME", configFolder.path().toLocal8Bit());
    }
    void TearDown() override {
        for (Form1* window : clientWindows())
            windows.append(window);
        ClientFixture::TearDown();
        qunsetenv("XDG_CONFIG_HOME");
    }

    QString autostartFile() const {
        return configFolder.filePath(QStringLiteral("autostart/example.kelvra.Tolvane.desktop"));
    }
};

// A system asked for from outside the launcher: an open window of it comes back wherever it
// is; only a system without one gets a new window, as its label opens it.
TEST_F(DesktopStart, AskedForSystemComesBackOrOpens) {
    Tolvane launcher(desktop);
    launcher.showSystem(QStringLiteral("W4"));
    ASSERT_EQ(windowsOf(QStringLiteral("W4")).size(), 1);
    Form1* w4Window = windowsOf(QStringLiteral("W4")).first();
    EXPECT_TRUE(waitForStartup(w4Window));
    EXPECT_EQ(launcher.P.key(), QStringLiteral("W4"));
    EXPECT_TRUE(w4Window->isVisible() && w4Window->isMaximized());

    desktop.messageAnswers.enqueue(Answer::No);
    w4Window->close();
    ASSERT_TRUE(w4Window->isInTray());
    EXPECT_EQ(launcher.systemsInTray(), QStringList{QStringLiteral("W4")});
    launcher.showSystem(QStringLiteral("W4"));
    EXPECT_FALSE(w4Window->isInTray());
    EXPECT_TRUE(w4Window->isVisible() && w4Window->isMaximized());

    w4Window->showMinimized();
    launcher.showSystem(QStringLiteral("W4"));
    EXPECT_FALSE(w4Window->isMinimized());
    EXPECT_TRUE(w4Window->isVisible());
    EXPECT_EQ(windowsOf(QStringLiteral("W4")).size(), 1);
    EXPECT_EQ(launcher.systemsInTray(), QStringList());

    // Requests that arrive while the copies that sent them still run wait for them to end;
    // then each is served, a second one for the same system by the window the first opened.
    OpenRequests requests(desktop, [&launcher](const QString& key, const ActivationToken& token) {
        launcher.showSystem(key, token);
    });
    desktop.copies = 2;
    requests.add(QStringLiteral("LB"));
    requests.add(QStringLiteral("LB"));
    requests.add(QStringLiteral("W4"));
    QTest::qWait(300);
    EXPECT_EQ(windowsOf(QStringLiteral("LB")).size(), 0);
    desktop.copies = 1;
    ASSERT_TRUE(QTest::qWaitFor([] { return windowsOf(QStringLiteral("LB")).size() == 1; }, 5000));
    QTest::qWait(300);
    EXPECT_EQ(windowsOf(QStringLiteral("LB")).size(), 1);
    EXPECT_EQ(windowsOf(QStringLiteral("W4")).size(), 1);
    EXPECT_EQ(desktop.messages.size(), 1) << "a box besides the close question";
}

// Straight into the notification area: the page loads, the icon is there, the window is never
// shown; a system that does not answer has its fallback page loaded there.
TEST_F(DesktopStart, SystemsOpenIntoTheNotificationAreaWithoutAWindow) {
    const struct {
        QString key;
        bool answers;
        bool notificationArea;
    } cases[] = {
        {QStringLiteral("W4"), true, true},
        {QStringLiteral("tmfk"), false, true}, // nobody answers on port 88
        {QStringLiteral("LB"), true, false},   // no notification area: minimised on the taskbar
    };
    writeAddressFile(QStringLiteral("ip-cg.txt"), "127.0.0.1\r\n");
    port88.reset();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        desktop.notificationArea = c.notificationArea;
        Tolvane launcher(desktop);
        launcher.openInTray({c.key});
        ASSERT_EQ(windowsOf(c.key).size(), 1);
        Form1* window = windowsOf(c.key).first();
        ShowCounter counter(window);
        QSignalSpy loaded(window->WebBrowser1->page(), &QWebEnginePage::loadFinished);
        ASSERT_TRUE(waitForStartup(window));
        ASSERT_TRUE(loaded.count() > 0 || loaded.wait(10000));
        const QString shownPath = c.answers
                                      ? QUrl(window->home).path()
                                      : QDir(desktop.folder).filePath(QStringLiteral("index.htm"));
        EXPECT_EQ(window->WebBrowser1->lastNavigation().path(), shownPath);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return window->WebBrowser1->page()->url().path() == shownPath; }, 10000));
        if (c.notificationArea) {
            EXPECT_TRUE(window->isInTray());
            EXPECT_FALSE(window->isVisible());
            EXPECT_EQ(counter.shown, 0);
            EXPECT_EQ(launcher.systemsInTray(), QStringList{c.key});
            window->restoreFromTray();
            EXPECT_TRUE(window->isVisible() && window->isMaximized());
        } else {
            EXPECT_FALSE(window->isInTray());
            EXPECT_TRUE(window->isVisible() && window->isMinimized());
        }
        for (Form1* open : clientWindows())
            delete open;
    }
}

// "登录系统时启动": the last entry of every client window's help menu and of the launcher's
// context menu; its check mark follows the file on disk, and choosing it writes or removes it.
TEST_F(DesktopStart, AutostartEntryFollowsAndChangesTheFileOnDisk) {
    Form1* window = openWindow(QStringLiteral("W4"));
    QMenu* help = window->menuBar()->actions().last()->menu();
    ASSERT_EQ(help->actions().size(), 5);
    EXPECT_EQ(help->actions().first(), window->aboutItem());
    EXPECT_EQ(help->actions().at(1)->text(), QStringLiteral("诊断信息"));
    EXPECT_EQ(help->actions().at(2), window->checkUpdatesItem());
    EXPECT_TRUE(help->actions().at(3)->isSeparator());
    QAction* item = help->actions().last();
    EXPECT_EQ(item->text(), QStringLiteral("登录系统时启动"));
    EXPECT_TRUE(item->isCheckable());
    Tolvane launcher(desktop);
    const QList<QMenu*> launcherMenus = launcher.findChildren<QMenu*>();
    ASSERT_EQ(launcherMenus.size(), 1);
    EXPECT_EQ(launcherMenus.first()->actions().last()->text(), item->text());

    const QString file = autostartFile();
    Q_EMIT help->aboutToShow();
    EXPECT_FALSE(item->isChecked());
    item->trigger();
    EXPECT_TRUE(QFileInfo(file).isFile());
    EXPECT_TRUE(item->isChecked());
    QFile::remove(file); // changed elsewhere: the mark shows the truth when the menu opens
    Q_EMIT help->aboutToShow();
    EXPECT_FALSE(item->isChecked());
    item->trigger();
    ASSERT_TRUE(QFileInfo(file).isFile());
    item->trigger();
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_FALSE(item->isChecked());
    EXPECT_TRUE(desktop.messages.isEmpty());

    // A file that cannot be written: the user is told which, and the mark stays off.
    QTemporaryDir blocked;
    QFile occupied(blocked.filePath(QStringLiteral("autostart")));
    ASSERT_TRUE(occupied.open(QIODevice::WriteOnly));
    occupied.close();
    qputenv("XDG_CONFIG_HOME", blocked.path().toLocal8Bit());
    item->trigger();
    EXPECT_FALSE(item->isChecked());
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_EQ(desktop.messages[0].title, QStringLiteral("登录系统时启动"));
    EXPECT_TRUE(
        desktop.messages[0].prompt.contains(QStringLiteral("example.kelvra.Tolvane.desktop")));
}
