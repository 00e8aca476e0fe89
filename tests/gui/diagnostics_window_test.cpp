#include "ScriptedDesktop.h"
#include "client/SystemReport.h"
#include "launcher/Tolvane.h"
#include "support/Diagnostics.h"
#include "support/DiagnosticsWindow.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

// "诊断信息": the report in a window, "复制" to the clipboard and "保存…" into a text file
// named with the date.
TEST(DiagnosticsWindow, ShowsCopiesAndSavesTheReport) {
    QTemporaryDir folders;
    ScriptedDesktop desktop;
    desktop.folder = folders.filePath(QStringLiteral("program"));
    desktop.configFolder = folders.filePath(QStringLiteral("config"));
    desktop.downloads = folders.filePath(QStringLiteral("Downloads"));
    QFile address(folders.filePath(QStringLiteral("program/ip-W4.txt")));
    QDir().mkpath(desktop.folder);
    ASSERT_TRUE(address.open(QIODevice::WriteOnly));
    address.write("10.0.0.5?sid=SECRET");
    address.close();

    Diagnostics::setSystemPart(&SystemReport::addTo); // as the program does
    const DiagnosticsState state = Diagnostics::gather(desktop, true);
    const QString report = DiagnosticsReport::text(state);
    EXPECT_TRUE(report.contains(QStringLiteral("地址来源：程序旁的文件 ") +
                                QDir::toNativeSeparators(address.fileName())));
    EXPECT_TRUE(report.contains(QStringLiteral("地址：10.0.0.5\n")));
    EXPECT_FALSE(report.contains(QStringLiteral("SECRET")));
    EXPECT_TRUE(report.contains(QStringLiteral("通知区域：")));

    DiagnosticsWindow window(desktop, report, state.madeAt);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("诊断信息"));
    EXPECT_EQ(window.findChild<QPlainTextEdit*>()->toPlainText(), report);
    EXPECT_TRUE(window.findChild<QPlainTextEdit*>()->isReadOnly());

    EXPECT_EQ(window.copyButton()->text(), QStringLiteral("复制"));
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(window.copyButton(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), report);

    EXPECT_EQ(window.saveButton()->text(), QStringLiteral("保存…"));
    const QString chosen = folders.filePath(QStringLiteral("report.txt"));
    desktop.saveAnswers << QString() << chosen; // cancelled once, then saved
    QTest::mouseClick(window.saveButton(), Qt::LeftButton);
    EXPECT_FALSE(QFile::exists(chosen));
    QTest::mouseClick(window.saveButton(), Qt::LeftButton);
    ASSERT_EQ(desktop.saveSuggestions.size(), 2);
    EXPECT_EQ(desktop.saveSuggestions.at(0),
              QDir(desktop.downloads).filePath(DiagnosticsReport::fileName(state.madeAt)));
    QFile saved(chosen);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(saved.readAll()), report);
    EXPECT_TRUE(desktop.messages.isEmpty());

    // A place that cannot be written: the user is told, nothing else happens.
    desktop.saveAnswers << folders.filePath(QStringLiteral("missing/folder/report.txt"));
    EXPECT_FALSE(window.save());
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_TRUE(desktop.messages.at(0).prompt.contains(QStringLiteral("诊断信息无法保存")));
}

// The launcher's context menu offers it too, and it opens the running program's report.
TEST(DiagnosticsWindow, TheLaunchersContextMenuOpensIt) {
    QTemporaryDir folders;
    ScriptedDesktop desktop;
    desktop.folder = folders.path();
    desktop.configFolder = folders.filePath(QStringLiteral("config"));
    Tolvane launcher(desktop);
    QMenu* menu = launcher.findChild<QMenu*>();
    ASSERT_TRUE(menu);
    QAction* item = menu->actions().value(0);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text(), QStringLiteral("诊断信息"));
    item->trigger();
    auto* window = launcher.findChild<DiagnosticsWindow*>();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->report().startsWith(QStringLiteral("Tolvane 诊断信息\n")));
    EXPECT_TRUE(window->report().contains(QStringLiteral("来源：正在运行的程序")));
    window->close();
}
