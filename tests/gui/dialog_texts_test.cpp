#include "platform/desktop/QtDesktop.h"
#include "platform/desktop/Translations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

QString withoutMnemonic(QString text) {
    return text.remove(QLatin1Char('&'));
}

class DialogTexts : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The system's locale is English; Qt's own texts must be Chinese all the same.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        loaded = Translations::installChinese(*qApp);
    }
    static inline bool loaded = false;
};

} // namespace

TEST_F(DialogTexts, QuestionBoxSaysYesAndNoInChineseAndAnswersTheirKeys) {
    ASSERT_TRUE(loaded);
    const struct {
        Qt::Key key;
        QMessageBox::StandardButton answer;
    } rows[] = {{Qt::Key_Y, QMessageBox::Yes}, {Qt::Key_N, QMessageBox::No}};
    for (const auto& row : rows) {
        const auto box = makeMessageBox(nullptr, QStringLiteral("是否完全关闭该程序。"),
                                        Buttons::YesNo, BoxIcon::None, QStringLiteral("关闭窗口"));
        EXPECT_EQ(withoutMnemonic(box->button(QMessageBox::Yes)->text()), QStringLiteral("是(Y)"));
        EXPECT_EQ(withoutMnemonic(box->button(QMessageBox::No)->text()), QStringLiteral("否(N)"));
        box->show();
        box->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(box.get()));
        QTest::keyClick(box->windowHandle(), row.key, Qt::AltModifier);
        // A mnemonic presses its button visibly first, then clicks it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return box->clickedButton() != nullptr; }, 2000));
        EXPECT_EQ(box->clickedButton(), box->button(row.answer)) << "Alt+" << char(row.key);
    }
}

TEST_F(DialogTexts, ServerSettingsBoxSaysOkAndCancelInChinese) {
    ASSERT_TRUE(loaded);
    const auto box = makeInputBox(nullptr, QStringLiteral("服务器设置"),
                                  QStringLiteral("192.168.0.10"), QStringLiteral("127.0.0.1"));
    box->show();
    const auto* buttons = box->findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(withoutMnemonic(buttons->button(QDialogButtonBox::Ok)->text()),
              QStringLiteral("确定"));
    EXPECT_EQ(withoutMnemonic(buttons->button(QDialogButtonBox::Cancel)->text()),
              QStringLiteral("取消"));
    box->reject();
}
