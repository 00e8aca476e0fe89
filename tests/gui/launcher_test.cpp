#include "ClientFixture.h"
#include "ScriptedDesktop.h"
#include "client/Form1.h"
#include "core/UnreadBoard.h"
#include "core/VendorEndpoints.h"
#include "launcher/FocusRing.h"
#include "launcher/LauncherLabel.h"
#include "launcher/ProductPaths.h"
#include "launcher/Tolvane.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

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

namespace {

// The launcher shown and active, as the user finds it.
void showActive(Tolvane& launcher) {
    launcher.show();
    launcher.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&launcher));
}

// The launcher as drawn on a screen with `ratio` device pixels to the pixel.
QImage drawn(Tolvane& launcher, int ratio) {
    QImage image(launcher.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    launcher.render(&image);
    return image;
}

} // namespace

TEST_F(Launcher, KeyboardAlone) {
    Tolvane launcher(desktop);
    desktop.variables.insert(QStringLiteral("ProgramFiles"), QStringLiteral("/opt/programs"));
    showActive(launcher);
    // Rows from the top, each from the left; the focus starts on the first product.
    const QList<LauncherLabel*> reading{launcher.L1(),  launcher.L(0), launcher.L(7), launcher.L(1),
                                        launcher.L(11), launcher.L(2), launcher.L(4), launcher.L(3),
                                        launcher.L(5),  launcher.L(6)};
    EXPECT_EQ(launcher.readingOrder(), reading);
    EXPECT_EQ(QApplication::focusWidget(), launcher.L(1));
    EXPECT_EQ(launcher.focusRing()->around(), nullptr) << "a ring before any key";

    // Tab goes round in reading order, Shift+Tab back.
    for (int step = 1; step <= reading.size(); ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        const LauncherLabel* expected = reading[(3 + step) % reading.size()];
        ASSERT_EQ(QApplication::focusWidget(), expected) << "Tab " << step;
        EXPECT_EQ(launcher.focusRing()->around(), expected);
    }
    for (int step = 1; step <= 3; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        ASSERT_EQ(QApplication::focusWidget(),
                  reading[(3 - step + reading.size()) % reading.size()]);
    }

    const auto opened = [&](const char* key) {
        const QList<Form1*> windows = clientWindows();
        return std::any_of(windows.cbegin(), windows.cend(), [&](Form1* window) {
            return window->systemKey() == QString::fromUtf8(key);
        });
    };
    const auto red = [&](int member) {
        for (int other : Members)
            if (launcher.L(other)->foreColor() != (other == member ? QColor(255, 0, 0) : Qt::black))
                return false;
        return true;
    };
    const QString catalogue = QString::fromUtf8(VendorCatalogueSite) + QLatin1Char('/');
    const struct {
        const char* name;
        LauncherLabel* from;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        LauncherLabel* focusAfter;
        std::function<bool()> done;
    } rows[] = {
        {"Right to the nearest one", launcher.L(4), Qt::Key_Right, {}, launcher.L(6), {}},
        {"Left back", launcher.L(6), Qt::Key_Left, {}, launcher.L(4), {}},
        {"Up", launcher.L(4), Qt::Key_Up, {}, launcher.L(2), {}},
        {"Right along the middle row", launcher.L(3), Qt::Key_Right, {}, launcher.L(5), {}},
        {"Up from the right", launcher.L(5), Qt::Key_Up, {}, launcher.L(11), {}},
        {"Left from the text column", launcher.L(0), Qt::Key_Left, {}, launcher.L(1), {}},
        {"Down the text column", launcher.L1(), Qt::Key_Down, {}, launcher.L(0), {}},
        {"Up at the top stays", launcher.L1(), Qt::Key_Up, {}, launcher.L1(), {}},
        {"Down at the bottom stays", launcher.L(6), Qt::Key_Down, {}, launcher.L(6), {}},
        {"Esc does nothing",
         launcher.L(4),
         Qt::Key_Escape,
         {},
         launcher.L(4),
         [&] {
             return launcher.isVisible() && clientWindows().isEmpty() &&
                    launcher.L(4)->foreColor() == QColor(192, 64, 0);
         }},
        {"Enter on a product opens its system",
         launcher.L(4),
         Qt::Key_Return,
         {},
         nullptr,
         [&] { return opened("W4") && launcher.P.key() == QStringLiteral("W4") && red(4); }},
        {"Space too",
         launcher.L(2),
         Qt::Key_Space,
         {},
         nullptr,
         [&] { return opened("tmfk") && red(2); }},
        {"Enter on the keypad starts a desktop product", launcher.L(5), Qt::Key_Enter,
         Qt::KeypadModifier, launcher.L(5),
         [&] {
             return desktop.started.size() == 1 &&
                    desktop.started[0].program == ProductPaths::propertyProgram() && red(5);
         }},
        {"Enter on a label that opens nothing marks it only",
         launcher.L(11),
         Qt::Key_Return,
         {},
         launcher.L(11),
         [&] { return red(11) && desktop.started.size() == 1; }},
        {"Space on the link opens the catalogue",
         launcher.L1(),
         Qt::Key_Space,
         {},
         launcher.L1(),
         [&] { return desktop.opened == QList<QUrl>{QUrl(catalogue)} && red(11); }},
        {"Shift+F10 opens the context menu at the label", launcher.L(3), Qt::Key_F10,
         Qt::ShiftModifier, nullptr,
         [&] {
             auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
             return menu && menu->parent() == &launcher &&
                    menu->geometry().topLeft() ==
                        launcher.L(3)->mapToGlobal(launcher.L(3)->rect().center());
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (!launcher.isActiveWindow()) {
            launcher.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&launcher));
        }
        row.from->setFocus(Qt::TabFocusReason);
        QTest::keyClick(row.from, row.key, row.modifiers);
        if (row.focusAfter) {
            EXPECT_EQ(QApplication::focusWidget(), row.focusAfter);
            EXPECT_EQ(launcher.focusRing()->around(), row.focusAfter);
        }
        if (row.done) {
            EXPECT_TRUE(QTest::qWaitFor(row.done, 8000));
        }
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }
    EXPECT_TRUE(desktop.messages.isEmpty());

    // The mouse: a click moves no focus and hides the ring, the colours as ever.
    showActive(launcher);
    launcher.L(4)->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(launcher.focusRing()->around(), launcher.L(4));
    clickAt(launcher, centreOf(launcher.L(7)));
    EXPECT_EQ(QApplication::focusWidget(), launcher.L(4));
    EXPECT_EQ(launcher.focusRing()->around(), nullptr);
    EXPECT_TRUE(red(7));
}

TEST_F(Launcher, TheFocusRingShowsOnTheArtworkAt1xAnd2x) {
    const auto luminance = [](QRgb pixel) { return qGray(pixel); };
    for (int ratio : {1, 2}) {
        for (int member : {4, 11, 0, 6}) {
            SCOPED_TRACE(testing::Message() << ratio << "x, L(" << member << ")");
            Tolvane launcher(desktop);
            showActive(launcher);
            const QImage before = drawn(launcher, ratio);
            LauncherLabel* label = launcher.L(member);
            label->setFocus(Qt::TabFocusReason);
            ASSERT_EQ(launcher.focusRing()->around(), label);
            const QImage after = drawn(launcher, ratio);

            // The ring lies in a band around the label, as wide as the ring's margin.
            const QRect outer = label->geometry().adjusted(-FocusRing::Margin, -FocusRing::Margin,
                                                           FocusRing::Margin, FocusRing::Margin);
            const QRect inner = label->geometry().adjusted(FocusRing::Margin, FocusRing::Margin,
                                                           -FocusRing::Margin, -FocusRing::Margin);
            int changedOutside = 0;
            for (int y = 0; y < after.height(); ++y)
                for (int x = 0; x < after.width(); ++x) {
                    const QPoint at(x / ratio, y / ratio);
                    const bool inBand = outer.contains(at) && !inner.contains(at);
                    changedOutside += !inBand && before.pixel(x, y) != after.pixel(x, y);
                }
            EXPECT_EQ(changedOutside, 0) << "the ring changed the picture beyond its band";

            // Across each side of the band at its middle: changed pixels, dark and light ones.
            const QPoint middle = label->geometry().center();
            const struct {
                const char* side;
                QPoint from;
                QPoint step;
            } sides[] = {
                {"top", {middle.x(), outer.top()}, {0, 1}},
                {"bottom", {middle.x(), outer.bottom()}, {0, -1}},
                {"left", {outer.left(), middle.y()}, {1, 0}},
                {"right", {outer.right(), middle.y()}, {-1, 0}},
            };
            for (const auto& side : sides) {
                SCOPED_TRACE(side.side);
                int changed = 0;
                bool dark = false;
                bool light = false;
                const QPoint start = side.from * ratio + (side.step.x() + side.step.y() < 0
                                                              ? QPoint(ratio - 1, ratio - 1)
                                                              : QPoint(0, 0));
                for (int i = 0; i < 2 * FocusRing::Margin * ratio; ++i) {
                    const QPoint at = start + side.step * i;
                    const QRgb pixel = after.pixel(at);
                    changed += pixel != before.pixel(at);
                    dark = dark || luminance(pixel) < 70;
                    light = light || luminance(pixel) > 220;
                }
                EXPECT_GE(changed, 2 * ratio);
                EXPECT_TRUE(dark && light);
            }
        }
    }
}

TEST_F(Launcher, AssistiveTechnologyReadsButtonsLinksAndThePicture) {
    Tolvane launcher(desktop);
    const QString catalogue = QString::fromUtf8(VendorCatalogueSite) + QLatin1Char('/');
    const auto picture = [&]() -> QWidget* {
        for (auto* label : launcher.findChildren<QLabel*>())
            if (!label->pixmap().isNull())
                return label;
        return nullptr;
    };
    const struct {
        QWidget* widget;
        QAccessible::Role role;
        QString name;
        QString description;
    } rows[] = {
        {launcher.L(4), QAccessible::Button, "W4", "打开“商务通”系统的窗口"},
        {launcher.L(1), QAccessible::Button, "LB", "打开“办公自动化”系统的窗口"},
        {launcher.L(5), QAccessible::Button, "Domus", "启动本机安装的物业管理软件"},
        {launcher.L(6), QAccessible::Button, "Qv", "启动本机安装的进销存软件"},
        {launcher.L1(), QAccessible::Link, "更多通用软件>>>", "打开软件目录 " + catalogue},
        {launcher.L(0), QAccessible::Link, "更多管理软件>>>", "打开一个系统客户端窗口"},
        {launcher.L2(), QAccessible::StaticText, "点击圆形按钮正式使用", ""},
        {picture(), QAccessible::Graphic, "Kelvra软件产品图",
         "Kelvra标志和七个圆形产品按钮，按钮上是各产品的名称"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        ASSERT_NE(row.widget, nullptr);
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(row.widget);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->role(), row.role);
        EXPECT_EQ(read->text(QAccessible::Name), row.name);
        EXPECT_EQ(read->text(QAccessible::Description), row.description);
        const bool acts = row.role == QAccessible::Button || row.role == QAccessible::Link;
        QAccessibleActionInterface* actions = read->actionInterface();
        EXPECT_EQ(actions &&
                      actions->actionNames().contains(QAccessibleActionInterface::pressAction()),
                  acts);
    }
    // "Press" does what a click does.
    QAccessible::queryAccessibleInterface(launcher.L(4))
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(launcher.P.key(), QStringLiteral("W4"));
    EXPECT_EQ(clientWindows().size(), 1);
    EXPECT_EQ(launcher.L(4)->foreColor(), QColor(255, 0, 0));
}
