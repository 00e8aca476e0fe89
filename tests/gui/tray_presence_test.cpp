#include "ScriptedDesktop.h"
#include "browser/PageNotification.h"
#include "client/SystemRecovery.h"
#include "client/TrayPresence.h"
#include "platform/tray/TrayIcon.h"

#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QWidget>

#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

const QString WaitingTip = QStringLiteral("Kelvra客户端暂时无法连接系统，正在自动重试");

class CountingNotification final : public PageNotification {
public:
    QString title() const override { return QStringLiteral("新订单"); }
    QString message() const override { return QString(400, QLatin1Char('x')); }
    void click() override { ++clicks; }
    void close() override {
        ++closes;
        end();
    }
    int clicks = 0;
    int closes = 0;
};

// A window with its presence in the notification area, and a recovery that waits or not.
struct Fixture {
    ScriptedDesktop desktop;
    QWidget window;
    QMenu menu;
    NotifyIconRecord record;
    QThreadPool pool;
    SystemRecovery recovery{[] { return SystemCheck::Input{}; },
                            [](const QString&, const FetchOptions&) { return FetchResult{}; },
                            &pool, nullptr};
    TrayPresence presence{&window, desktop, record, &recovery, &menu};

    ~Fixture() { recovery.stop(); }
};

} // namespace

TEST(TrayPresence, GoingToTheNotificationAreaAndComingBack) {
    const struct {
        const char* name;
        bool notificationArea;
        bool waiting;
        bool iconShown;
        bool windowVisible;
        QString tip;
    } cases[] = {
        {"to the icon", true, false, true, false, NotifyIconRecord::fixedTip()},
        {"to the icon, waiting for the system", true, true, true, false, WaitingTip},
        {"no notification area: minimised on the taskbar", false, false, false, true, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.desktop.notificationArea = c.notificationArea;
        f.window.show();
        if (c.waiting)
            f.recovery.waitForSystem();
        QSignalSpy back(&f.presence, &TrayPresence::broughtBack);

        f.presence.goToTray();
        EXPECT_EQ(f.presence.isInTray(), c.iconShown);
        EXPECT_EQ(f.window.isVisible(), c.windowVisible);
        EXPECT_TRUE(f.window.isMinimized());
        EXPECT_EQ(f.presence.icon()->tip(), c.tip);
        if (c.iconShown) {
            EXPECT_EQ(f.record.tip, c.tip);
        }

        // The system comes back while the window is there: the icon says so.
        f.recovery.stop();
        EXPECT_EQ(f.presence.icon()->tip(), c.iconShown ? NotifyIconRecord::fixedTip() : QString());

        f.presence.bringBack();
        EXPECT_FALSE(f.presence.isInTray());
        EXPECT_TRUE(f.window.isVisible());
        EXPECT_TRUE(f.window.isMaximized());
        EXPECT_EQ(back.size(), 1);
        // Brought back twice (a second click of a double click): the window stays.
        f.presence.bringBack();
        EXPECT_TRUE(f.window.isVisible());
        EXPECT_FALSE(f.presence.isInTray());
    }
}

TEST(TrayPresence, APageNotificationNextToTheIconBringsTheWindowBackWhenClicked) {
    Fixture f;
    f.window.show();
    f.presence.goToTray();
    QSignalSpy shown(f.presence.icon(), &TrayIcon::messageShown);
    CountingNotification first;
    CountingNotification second;
    f.presence.showNotification(&first);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.at(0).at(0).toString(), QStringLiteral("新订单"));
    EXPECT_EQ(shown.at(0).at(1).toString().size(), 300); // the body cut as everywhere
    // The next message replaces it: the first can no longer be clicked.
    f.presence.showNotification(&second);
    EXPECT_EQ(first.closes, 1);

    Q_EMIT f.presence.icon()->messageClicked();
    EXPECT_TRUE(f.window.isVisible());
    EXPECT_FALSE(f.presence.isInTray());
    EXPECT_EQ(first.clicks, 0);
    EXPECT_EQ(second.clicks, 1);
    EXPECT_EQ(second.closes, 1);
}
