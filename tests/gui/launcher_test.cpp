#include "ClientFixture.h"
#include "ScriptedDesktop.h"
#include "client/Form1.h"
#include "core/UnreadBoard.h"
#include "core/VendorEndpoints.h"
#include "launcher/LauncherLabel.h"
#include "launcher/ProductPaths.h"
#include "launcher/Tolvane.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

const QList<int> Members{0, 1, 2, 3, 4, 5, 6, 7, 11};

// Presses (and releases) a mouse button where the user would: on whatever label lies on top
// at that point of the window.
LauncherLabel* clickAt(Tolvane& launcher, QPoint point, Qt::MouseButton button = Qt::LeftButton) {
    auto* label = qobject_cast<LauncherLabel*>(launcher.childAt(point));
    if (label)
        QTest::mouseClick(label, button, {}, label->mapFrom(&launcher, point));
    return label;
}

// Presses a button on the label on top at `point`, then lets go away from every label: a
// press with no click.
LauncherLabel* pressAt(Tolvane& launcher, QPoint point, Qt::MouseButton button) {
    auto* label = qobject_cast<LauncherLabel*>(launcher.childAt(point));
    if (label) {
        QTest::mousePress(label, button, {}, label->mapFrom(&launcher, point));
        QTest::mouseRelease(label, button, {}, label->mapFrom(&launcher, QPoint(4, 540)));
    }
    return label;
}

QPoint centreOf(QWidget* label) {
    return label->geometry().center();
}

} // namespace

class Launcher : public ::testing::Test {
protected:
    void SetUp() override { desktop.folder = folder.path(); }
    void TearDown() override { qDeleteAll(clientWindows()); }

    QTemporaryDir folder;
    ScriptedDesktop desktop;
};

TEST_F(Launcher, WindowAndLabelsAsDesigned) {
    Tolvane launcher(desktop);
    EXPECT_EQ(launcher.windowTitle(), QStringLiteral("Kelvra软件Tolvane(著名软件品牌)"));
    EXPECT_EQ(launcher.size(), QSize(800, 551));
    EXPECT_EQ(launcher.minimumSize(), launcher.maximumSize());
    const struct {
        LauncherLabel* label;
        const char* caption;
        QRect pixels;
        QColor color;
    } labels[] = {
        {launcher.L(0), "更多管理软件>>>", {656, 48, 129, 17}, Qt::black},
        {launcher.L(1), "LB", {440, 64, 105, 89}, QColor(0, 128, 128)},
        {launcher.L(2), "tmfk", {344, 200, 113, 105}, QColor(192, 64, 0)},
        {launcher.L(3), "tmfks", {432, 314, 113, 105}, QColor(128, 128, 0)},
        {launcher.L(4), "W4", {208, 352, 113, 105}, QColor(192, 64, 0)},
        {launcher.L(5), "Domus", {592, 300, 113, 105}, QColor(192, 64, 0)},
        {launcher.L(6), "Qv", {328, 408, 49, 65}, QColor(192, 64, 0)},
        {launcher.L(7), "管理软件试用>>>", {656, 80, 129, 17}, Qt::black},
        {launcher.L(11), "Zd", {536, 128, 89, 81}, QColor(0, 128, 128)},
        {launcher.L1(), "更多通用软件>>>", {656, 16, 129, 17}, Qt::black},
        {launcher.L2(), "点击圆形按钮正式使用", {656, 128, 129, 17}, QColor(192, 64, 0)},
    };
    for (const auto& l : labels) {
        SCOPED_TRACE(l.caption);
        ASSERT_NE(l.label, nullptr);
        EXPECT_EQ(l.label->text(), QString::fromUtf8(l.caption));
        EXPECT_EQ(l.label->geometry(), l.pixels);
        EXPECT_EQ(l.label->foreColor(), l.color);
        EXPECT_EQ(l.label->cursor().shape(), Qt::BitmapCursor);
    }
    EXPECT_NE(launcher.Label1()->cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(launcher.L(8), nullptr);
}

TEST_F(Launcher, ASystemsLabelShowsTheUnreadCountOfItsWindows) {
    Tolvane launcher(desktop);
    launcher.show();
    UnreadBoard& board = UnreadBoard::instance();
    const int w4a = 0, w4b = 0, lb = 0;
    board.set(&w4a, QStringLiteral("W4"), Badge::count(60));
    board.set(&w4b, QStringLiteral("W4"), Badge::count(40));
    board.set(&lb, QStringLiteral("LB"), Badge::mark());
    const struct {
        int member;
        const char* shown;
    } counts[] = {{4, "99+"}, {1, "•"}, {2, ""}, {3, ""}};
    for (const auto& c : counts)
        EXPECT_EQ(launcher.L(c.member)->badgeText(), QString::fromUtf8(c.shown)) << c.member;
    // Small, at the label's top right, and no obstacle to a click on the label.
    const QWidget* badge = launcher.L(4)->findChild<QLabel*>();
    ASSERT_NE(badge, nullptr);
    EXPECT_LE(badge->height(), 16);
    EXPECT_EQ(badge->geometry().right(), launcher.L(4)->width() - 1);
    EXPECT_EQ(launcher.childAt(launcher.L(4)->mapTo(&launcher, badge->geometry().center())),
              launcher.L(4));

    board.remove(&w4a);
    EXPECT_EQ(launcher.L(4)->badgeText(), QStringLiteral("40"));
    board.remove(&w4b);
    board.remove(&lb);
    for (const int member : {1, 4})
        EXPECT_EQ(launcher.L(member)->badgeText(), QString()) << member;
}

TEST_F(Launcher, PressMarksTheLabelOnTopRed) {
    Tolvane launcher(desktop);
    const QPoint overlap(540, 140); // where L(1) and L(11) meet, L(11) on top
    const struct {
        const char* name;
        QPoint point;
        Qt::MouseButton button;
        int red; // member of L marked red; -1: colours unchanged
    } presses[] = {
        {"L(0)", centreOf(launcher.L(0)), Qt::LeftButton, 0},
        {"L(1) right button", centreOf(launcher.L(1)), Qt::RightButton, 1},
        {"L(2) middle button", centreOf(launcher.L(2)), Qt::MiddleButton, 2},
        {"L(3)", centreOf(launcher.L(3)), Qt::LeftButton, 3},
        {"L(5)", centreOf(launcher.L(5)), Qt::LeftButton, 5},
        {"L(6)", centreOf(launcher.L(6)), Qt::LeftButton, 6},
        {"L(7)", centreOf(launcher.L(7)), Qt::LeftButton, 7},
        {"overlap", overlap, Qt::LeftButton, 11},
        {"L1", centreOf(launcher.L1()), Qt::LeftButton, -1},
        {"L2", centreOf(launcher.L2()), Qt::LeftButton, -1},
        {"Label1", centreOf(launcher.Label1()), Qt::RightButton, -1},
    };
    int lastRed = -1;
    for (const auto& p : presses) {
        SCOPED_TRACE(p.name);
        ASSERT_NE(pressAt(launcher, p.point, p.button), nullptr);
        if (p.red >= 0)
            lastRed = p.red;
        for (int member : Members)
            EXPECT_EQ(launcher.L(member)->foreColor(),
                      member == lastRed ? QColor(255, 0, 0) : QColor(Qt::black))
                << "member " << member;
        EXPECT_EQ(launcher.L1()->foreColor(), QColor(Qt::black));
        EXPECT_EQ(launcher.L2()->foreColor(), QColor(192, 64, 0));
    }
    EXPECT_TRUE(clientWindows().isEmpty());
    EXPECT_TRUE(desktop.started.isEmpty());

    // The click that follows a press on L(11), in the overlap too, opens nothing.
    EXPECT_EQ(clickAt(launcher, overlap), launcher.L(11));
    EXPECT_TRUE(clientWindows().isEmpty());
    EXPECT_EQ(launcher.P.key(), QString());
}

TEST_F(Launcher, LabelDispatch) {
    Tolvane launcher(desktop);
    desktop.variables.insert(QStringLiteral("ProgramFiles"), QStringLiteral("/opt/programs"));
    const QString catalogue = QString::fromUtf8(VendorCatalogueSite) + QLatin1Char('/');

    for (int member : {0, 1, 2, 3, 4}) {
        const QString caption = launcher.L(member)->text();
        SCOPED_TRACE(caption.toStdString());
        const int before = clientWindows().size();
        clickAt(launcher, centreOf(launcher.L(member)));
        EXPECT_EQ(launcher.P.key(), caption);
        const QList<Form1*> windows = clientWindows();
        ASSERT_EQ(windows.size(), before + 1);
        bool found = false;
        for (Form1* window : windows)
            found = found || (window->windowTitle() ==
                                  QStringLiteral("Kelvra") + caption + QStringLiteral("客户端") &&
                              window->systemKey() == caption);
        EXPECT_TRUE(found);
    }
    // A second click opens a further window for the same system.
    clickAt(launcher, centreOf(launcher.L(2)));
    EXPECT_EQ(clientWindows().size(), 6);

    clickAt(launcher, centreOf(launcher.L(5)));
    clickAt(launcher, centreOf(launcher.L(6)));
    desktop.variables.clear();
    clickAt(launcher, centreOf(launcher.L(6)));
    clickAt(launcher, centreOf(launcher.L(7)));
    clickAt(launcher, centreOf(launcher.L(11)));
    ASSERT_EQ(desktop.started.size(), 3);
    EXPECT_EQ(desktop.started[0].program, ProductPaths::propertyProgram());
    EXPECT_EQ(desktop.started[1].program,
              ProductPaths::inventoryProgram({QStringLiteral("/opt/programs")}));
    EXPECT_EQ(desktop.started[2].program, ProductPaths::inventoryProgram({QString()}));
    EXPECT_EQ(clientWindows().size(), 6);
    EXPECT_EQ(launcher.P.key(), QStringLiteral("tmfk"));

    // L1: the browser shell when it is there, the user's browser when it is not.
    clickAt(launcher, centreOf(launcher.L1()));
    EXPECT_EQ(desktop.opened, QList<QUrl>{QUrl(catalogue)});
    const QString shell = ProductPaths::browserShell(folder.path());
    QFile(shell).open(QIODevice::WriteOnly);
    clickAt(launcher, centreOf(launcher.L1()));
    ASSERT_EQ(desktop.started.size(), 4);
    EXPECT_EQ(desktop.started[3].program, shell);
    EXPECT_EQ(desktop.started[3].arguments, QStringList{catalogue});

    clickAt(launcher, centreOf(launcher.Label1()));
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_EQ(desktop.messages[0].prompt, QStringLiteral("123"));
    EXPECT_EQ(desktop.messages[0].title, QStringLiteral("Tolvane"));
    EXPECT_EQ(desktop.messages[0].buttons, Buttons::Ok);
    EXPECT_EQ(desktop.messages[0].icon, BoxIcon::None);
}

TEST_F(Launcher, CloseAsksAndEndsTheProgramOnYes) {
    Tolvane launcher(desktop);
    launcher.show();
    clickAt(launcher, centreOf(launcher.L(3)));

    desktop.messageAnswers.enqueue(Answer::No);
    EXPECT_FALSE(launcher.close());
    EXPECT_TRUE(launcher.isVisible());
    EXPECT_EQ(desktop.endCount, 0);
    EXPECT_EQ(launcher.P.key(), QStringLiteral("tmfks"));
    EXPECT_EQ(launcher.L(3)->foreColor(), QColor(255, 0, 0));
    EXPECT_EQ(clientWindows().size(), 1);

    desktop.messageAnswers.enqueue(Answer::Yes);
    launcher.close();
    EXPECT_EQ(desktop.endCount, 1);
    ASSERT_EQ(desktop.messages.size(), 2);
    EXPECT_EQ(desktop.messages[1].title, QStringLiteral("Kelvra软件Tolvane(著名软件品牌) 告示"));
    EXPECT_EQ(desktop.messages[1].prompt,
              QStringLiteral("本软件适合各类企事业单位会计和经营者使用，个体或店铺管理员推荐使用个"
                             "体版，公司和单位使用专业版。"
                             "软件具有专业、易用、友好的特点。详细访问：") +
                  QString::fromUtf8(VendorSite) + QStringLiteral("\r点击 [是(Y)] 立即关闭。"));
    EXPECT_EQ(desktop.messages[1].buttons, Buttons::YesNo);
    EXPECT_EQ(desktop.messages[1].icon, BoxIcon::None);
}
