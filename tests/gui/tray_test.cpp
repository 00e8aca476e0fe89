#include "ClientFixture.h"

#include "launcher/Tolvane.h"
#include "platform/text/AnsiCodec.h"
#include "platform/tray/TrayIcon.h"

using namespace tolvane;
using namespace tolvane::test;

namespace {

enum class State { Shown, InTray, ShownWithIcon, Unloaded };

const char* name(State state) {
    switch (state) {
    case State::Shown:
        return "shown";
    case State::InTray:
        return "in tray";
    case State::ShownWithIcon:
        return "shown with icon";
    case State::Unloaded:
        return "unloaded";
    }
    return "?";
}

} // namespace

class CloseToTray : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        if (IsSkipped())
            return;
        writeAddressFile(QStringLiteral("ip-lb.txt"), "127.0.0.1\r\n");
        port99->setRoute(QStringLiteral("/LB"), page("<html>LB</html>"));
    }

    static State stateOf(const QPointer<Form1>& window) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!window || !window->isLoaded())
            return State::Unloaded;
        if (window->isInTray())
            return window->isVisible() ? State::ShownWithIcon : State::InTray;
        return State::Shown;
    }

    // Brings a fresh window into `state`.
    QPointer<Form1> windowIn(State state) {
        QPointer<Form1> window = openWindow(QStringLiteral("LB"));
        if (state == State::InTray) {
            desktop.messageAnswers.enqueue(Answer::No);
            window->close();
        } else if (state == State::ShownWithIcon) {
            desktop.messageAnswers.enqueue(Answer::No);
            window->fileCommand(0);
        }
        EXPECT_EQ(stateOf(window), state);
        return window;
    }

    static void doubleClickIcon(Form1* window) {
        Q_EMIT window->findChild<TrayIcon*>()->restoreRequested();
    }
    static void pageCloses(Form1* window) {
        Q_EMIT window->WebBrowser1->WindowClosing();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
};

TEST_F(CloseToTray, TransitionTable) {
    enum class Event { CloseYes, CloseNo, PageCloseYes, PageCloseNo, DoubleClick, ReloadNo };
    const struct {
        State from;
        Event event;
        State to;
    } transitions[] = {
        {State::Shown, Event::CloseYes, State::Unloaded},
        {State::Shown, Event::CloseNo, State::InTray},
        {State::Shown, Event::ReloadNo, State::ShownWithIcon},
        {State::Shown, Event::PageCloseNo, State::InTray},
        {State::InTray, Event::DoubleClick, State::Shown},
        {State::InTray, Event::PageCloseNo, State::InTray},
        {State::InTray, Event::PageCloseYes, State::Unloaded},
        {State::ShownWithIcon, Event::DoubleClick, State::Shown},
        {State::ShownWithIcon, Event::CloseNo, State::InTray},
        {State::ShownWithIcon, Event::CloseYes, State::Unloaded},
    };
    for (const auto& t : transitions) {
        SCOPED_TRACE(std::string(name(t.from)) + " -> " + name(t.to));
        QPointer<Form1> window = windowIn(t.from);
        switch (t.event) {
        case Event::CloseYes:
            desktop.messageAnswers.enqueue(Answer::Yes);
            window->close();
            break;
        case Event::CloseNo:
            desktop.messageAnswers.enqueue(Answer::No);
            window->close();
            break;
        case Event::PageCloseYes:
            desktop.messageAnswers.enqueue(Answer::Yes);
            pageCloses(window);
            break;
        case Event::PageCloseNo:
            desktop.messageAnswers.enqueue(Answer::No);
            pageCloses(window);
            break;
        case Event::DoubleClick:
            doubleClickIcon(window);
            break;
        case Event::ReloadNo:
            desktop.messageAnswers.enqueue(Answer::No);
            window->fileCommand(0);
            break;
        }
        EXPECT_EQ(stateOf(window), t.to);
        if (t.to == State::Shown) {
            EXPECT_TRUE(window->isMaximized());
        }
        if (t.to == State::ShownWithIcon || t.to == State::InTray) {
            EXPECT_TRUE(window->isMinimized());
            EXPECT_EQ(window->TrayData.tip, NotifyIconRecord::fixedTip());
            EXPECT_EQ(window->TrayData.icon.cacheKey(), window->windowIcon().cacheKey());
        }
        EXPECT_TRUE(desktop.messageAnswers.isEmpty());
    }
    for (const ShownMessage& box : desktop.messages) {
        EXPECT_EQ(box.title, QStringLiteral("关闭窗口"));
        EXPECT_EQ(box.prompt, QStringLiteral("是否完全关闭该程序。选择否将最小化该程序，仍然可以接"
                                             "收信息，\r\r双击图标可恢复窗口。"));
        EXPECT_EQ(box.buttons, Buttons::YesNo);
        EXPECT_EQ(box.icon, BoxIcon::None);
    }
}

TEST_F(CloseToTray, EachIconRestoresOnlyItsWindow) {
    QList<QPointer<Form1>> three;
    for (int i = 0; i < 3; ++i)
        three.append(windowIn(State::InTray));
    doubleClickIcon(three[1]);
    EXPECT_EQ(stateOf(three[0]), State::InTray);
    EXPECT_EQ(stateOf(three[1]), State::Shown);
    EXPECT_EQ(stateOf(three[2]), State::InTray);
}

TEST_F(CloseToTray, ALaterCopyBringsEveryWindowBackFromTheTray) {
    Tolvane launcher(desktop);
    launcher.showMinimized();
    const QList<QPointer<Form1>> windows{windowIn(State::InTray), windowIn(State::Shown),
                                         windowIn(State::InTray), windowIn(State::ShownWithIcon)};
    windows[1]->showNormal();
    launcher.comeForward();
    for (const QPointer<Form1>& window : windows) {
        ASSERT_EQ(stateOf(window), State::Shown);
        EXPECT_TRUE(window->isVisible());
    }
    for (int i : {0, 2, 3})
        EXPECT_TRUE(windows[i]->isMaximized()) << i;
    EXPECT_FALSE(windows[1]->isMaximized()) << "a window outside the tray was touched";
    EXPECT_FALSE(launcher.isMinimized());
    EXPECT_TRUE(launcher.isVisible());
}

TEST_F(CloseToTray, WithoutANotificationAreaNoLeavesTheWindowOnTheTaskbar) {
    desktop.notificationArea = false;
    QPointer<Form1> window = openWindow(QStringLiteral("LB"));
    desktop.messageAnswers.enqueue(Answer::No);
    window->close();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isLoaded());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isMinimized());
    EXPECT_FALSE(window->isInTray());
}

TEST_F(CloseToTray, TheTipFitsTheNotificationArea) {
    const auto bytes = AnsiCodec::encode(NotifyIconRecord::fixedTip());
    ASSERT_TRUE(bytes.has_value());
    EXPECT_LE(bytes->size(), 63);
    for (const char* key : {"W4", "LB", "tmfk", "tmfks"})
        EXPECT_FALSE(NotifyIconRecord::fixedTip().contains(QString::fromLatin1(key)));
}
