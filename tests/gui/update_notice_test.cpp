// The launcher's line for a newer version, against a release note on a loopback server.
#include "ClientFixture.h"
#include "ReleaseSigner.h"
#include "ScriptedDesktop.h"
#include "launcher/LauncherLabel.h"
#include "launcher/Tolvane.h"
#include "net/UpdateState.h"
#include "support/Updates.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

class UpdateNotice : public ::testing::Test {
protected:
    void SetUp() override {
        desktop.folder = folder.path();
        desktop.configFolder = config.path();
        settings.manifestAddress = UpdateCheck::manifestAddress(server.origin());
        settings.runningVersion = QStringLiteral("0.1.0");
        settings.publicKeyPem = maker.publicKeyPem();
        // No package manager to hand an update to: the system's is never asked from a test.
        settings.packageManagerBus = QStringLiteral("unix:path=") + folder.filePath("no-bus");
    }

    void publish(const QByteArray& body) {
        LoopbackServer::Route route;
        route.body = body;
        route.contentType = "application/json";
        server.setRoute(QStringLiteral("/tolvane/release.json"), route);
    }

    // The check after the launcher is shown, as the program runs it.
    void checkAtStart(Updates& updates) {
        QSignalSpy finished(&updates, &Updates::checkFinished);
        updates.checkInBackground();
        ASSERT_TRUE(finished.wait(15000));
    }

    QTemporaryDir folder;
    QTemporaryDir config;
    ScriptedDesktop desktop;
    ReleaseSigner maker;
    LoopbackServer server;
    Updates::Settings settings;
};

TEST_F(UpdateNotice, ANewerVersionIsOneClickableLineUntilSkipped) {
    publish(maker.envelope(ReleaseSigner::payload("0.2.0", "修复了打印预览")));
    Tolvane launcher(desktop);
    Updates updates(desktop, settings);
    launcher.watchUpdates(updates);
    launcher.show();
    EXPECT_FALSE(launcher.updateNotice()->isVisible());
    checkAtStart(updates);
    LauncherLabel* notice = launcher.updateNotice();
    ASSERT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), QStringLiteral("发现新版本 0.2.0"));
    // Inside the window, on top where it lies, below the text column.
    EXPECT_TRUE(launcher.rect().contains(notice->geometry()));
    EXPECT_EQ(launcher.childAt(notice->geometry().center()), notice);

    // "以后再说" leaves the line; "跳过此版本" takes it away and is remembered.
    desktop.updateAnswers << UpdateChoice::Later << UpdateChoice::Skip;
    QTest::mouseClick(notice, Qt::LeftButton);
    ASSERT_EQ(desktop.updates.size(), 1);
    EXPECT_EQ(desktop.updates[0].changes, QStringLiteral("修复了打印预览"));
    EXPECT_TRUE(notice->isVisible());
    QTest::mouseClick(notice, Qt::LeftButton);
    EXPECT_FALSE(notice->isVisible());
    EXPECT_EQ(UpdateState(config.path()).skippedVersion(), QStringLiteral("0.2.0"));

    // "更新" on Linux without PackageKit on the system bus: the command to run.
    Tolvane next(desktop);
    Updates fromMenu(desktop, settings);
    next.watchUpdates(fromMenu);
    next.show();
    desktop.updateAnswers.enqueue(UpdateChoice::Update);
    QSignalSpy finished(&fromMenu, &Updates::checkFinished);
    fromMenu.checkFromMenu(&next);
    ASSERT_TRUE(finished.wait(15000));
    EXPECT_TRUE(next.updateNotice()->isVisible());
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_TRUE(desktop.messages[0].prompt.contains(
        QStringLiteral("sudo apt-get update && sudo apt-get install --only-upgrade tolvane")));
}

TEST_F(UpdateNotice, ABadlySignedNoteShowsNothing) {
    const ReleaseSigner stranger;
    publish(stranger.envelope(ReleaseSigner::payload("0.2.0")));
    Tolvane launcher(desktop);
    Updates updates(desktop, settings);
    launcher.watchUpdates(updates);
    launcher.show();
    checkAtStart(updates);
    EXPECT_FALSE(launcher.updateNotice()->isVisible());
    EXPECT_TRUE(desktop.messages.isEmpty());
    EXPECT_TRUE(desktop.updates.isEmpty());
}

// 帮助 → "检查更新" in a client window, against the release note on the maker's site (the lookup
// service's loopback server).
class HelpMenuCheck : public ClientFixture {};

TEST_F(HelpMenuCheck, AnswersWhyANoteCannotBeUsed) {
    const ReleaseSigner maker;
    const ReleaseSigner stranger;
    Updates::Settings settings = Updates::builtIn();
    settings.publicKeyPem = maker.publicKeyPem();
    settings.runningVersion = QStringLiteral("0.1.0");
    Updates updates(desktop, settings);
    writeAddressFile(QStringLiteral("ip-W4.txt"), "127.0.0.1\r\n");
    w4->setRoute(QStringLiteral("/W4/"), page("<html>W4</html>"));
    Form1* window = openWindow(QStringLiteral("W4"));
    const struct {
        const char* name;
        QByteArray note;
        const char* answer;
    } cases[] = {
        {"another key", stranger.envelope(ReleaseSigner::payload("0.2.0")),
         "无法检查更新：更新说明的签名无效"},
        {"the same version", maker.envelope(ReleaseSigner::payload("0.1.0")), "已是最新版本"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer::Route route;
        route.body = c.note;
        lookup->setRoute(QStringLiteral("/tolvane/release.json"), route);
        desktop.messages.clear();
        QSignalSpy finished(&updates, &Updates::checkFinished);
        window->checkUpdatesItem()->trigger();
        ASSERT_TRUE(finished.wait(15000));
        ASSERT_EQ(desktop.messages.size(), 1);
        EXPECT_EQ(desktop.messages[0].prompt, QString::fromUtf8(c.answer));
    }
    EXPECT_TRUE(desktop.updates.isEmpty());
}
