#include "core/DiagnosticsReport.h"
#include "core/LogAreas.h"
#include "platform/log/LogFile.h"
#include "platform/log/ProgramLog.h"
#include "platform/log/RunMarker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

Q_LOGGING_CATEGORY(foreignArea, "qt.foreign")

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QDateTime at(const char* text) {
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

} // namespace

TEST(SafeAddress, NoUserPasswordQueryOrFragment) {
    const struct {
        const char* given;
        const char* logged;
    } cases[] = {
        {"http://10.0.0.5:8080/w4/index.asp", "http://10.0.0.5:8080/w4/index.asp"},
        {"http://user:secret@10.0.0.5:8080/w4/?sid=abc&pw=1#top", "http://10.0.0.5:8080/w4/"},
        {"https://a@b@host/x@y?q", "https://host/x@y"},
        {"http://host?token=1", "http://host"},
        {"user:pw@host:88/path", "host:88/path"}, // an address file's line, no scheme
        {"demo", "demo"},                         // a short code
        {"demo?x=1", "demo"},
        {"", ""},
        {"/local/path@x", "/local/path@x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(log::safeAddress(QString::fromUtf8(c.given)), QString::fromUtf8(c.logged))
            << c.given;
}

TEST(DiagnosticsReport, EveryFieldAndNeverAQueryOrPassword) {
    DiagnosticsState state;
    state.madeAt = at("2026-12-14T09:30:00");
    state.live = true;
    state.version = QStringLiteral("0.1.0");
    state.build = QStringLiteral("RelWithDebInfo 59a0604");
    state.qtVersion = QStringLiteral("6.4.2");
    state.engineVersion = QStringLiteral("Qt WebEngine 6.4.2（Chromium 102）");
    state.operatingSystem = QStringLiteral("Debian GNU/Linux 12");
    state.desktop = QStringLiteral("GNOME");
    state.sessionType = QStringLiteral("wayland");
    state.notificationArea = QStringLiteral("StatusNotifierItem");
    state.screenScale = QStringLiteral("HDMI-1 1920×1080 缩放 2");
    state.lastRunEndedAbnormally = at("2026-12-13T18:05:07");
    state.proxy = QStringLiteral("from the environment: http 10.0.0.1:3128");

    DiagnosticsState::System w4;
    w4.key = QStringLiteral("W4");
    w4.name = QStringLiteral("商务通");
    w4.source = DiagnosticsState::System::Source::UserFile;
    w4.addressFile = QStringLiteral("/home/u/.config/Kelvra/Tolvane/ip-W4.txt");
    w4.z = QStringLiteral("admin:hunter2@10.0.0.5:2000/w4?sid=SESSIONCOOKIE");
    w4.home = QStringLiteral("http://admin:hunter2@10.0.0.5:2000/w4?sid=SESSIONCOOKIE#x");
    w4.checkedAt = at("2026-12-14T09:29:50");
    w4.checkMs = 2013;
    w4.checkResult = QStringLiteral("无法连接服务器");
    w4.waiting = true;
    w4.nextRetry = 3;
    w4.retryInSeconds = 9;
    w4.trusted = {{QStringLiteral("10.0.0.5:443"), QStringLiteral("ab12")}};
    w4.zoom = 1.25;
    w4.unread = QStringLiteral("3");
    w4.windows = {
        {true, QStringLiteral("http://10.0.0.5:2000/w4/list.asp?q=SECRETQUERY"), 150 * 1024 * 1024},
        {false, QStringLiteral("about:blank"), -1}};
    DiagnosticsState::System lb;
    lb.key = QStringLiteral("LB");
    lb.name = QStringLiteral("办公自动化");
    lb.source = DiagnosticsState::System::Source::ProgramFile;
    lb.addressFile = QStringLiteral("/opt/tolvane/ip-cg.txt");
    lb.z = QStringLiteral("demo");
    lb.shortCode = true;
    lb.home = QStringLiteral("http://127.0.0.1:88/oa/");
    DiagnosticsState::System none;
    none.key = QStringLiteral("tmfk");
    none.name = QStringLiteral("财务管理（专业版）");
    state.systems = {w4, lb, none};
    for (int i = 1; i <= 250; ++i)
        state.logTail << QStringLiteral("line %1").arg(i);

    const QString report = DiagnosticsReport::text(state);
    const QStringList lines = report.split(QLatin1Char('\n'));
    const char* expected[] = {
        "生成时间：2026-12-14 09:30:00",
        "来源：正在运行的程序",
        "上次运行意外结束：2026-12-13 18:05:07",
        "版本：0.1.0（构建 RelWithDebInfo 59a0604）",
        "Qt：6.4.2",
        "浏览器引擎：Qt WebEngine 6.4.2（Chromium 102）",
        "操作系统：Debian GNU/Linux 12",
        "桌面：GNOME，会话类型：wayland",
        "通知区域：StatusNotifierItem",
        "屏幕缩放：HDMI-1 1920×1080 缩放 2",
        "[系统 W4 商务通]",
        "地址来源：用户的文件 /home/u/.config/Kelvra/Tolvane/ip-W4.txt",
        "地址：10.0.0.5:2000/w4",
        "解析为：http://10.0.0.5:2000/w4",
        "上次检查：2026-12-14 09:29:50",
        "用时 2013 毫秒，结果：无法连接服务器",
        "等待系统：是，第 3 次重试约 9 秒后",
        "信任的证书：10.0.0.5:443 SHA-256 ab12",
        "缩放：125%",
        "未读：3",
        "窗口：在通知区域中，页面 http://10.0.0.5:2000/w4/list.asp，渲染进程内存 150.0 MiB",
        "窗口：显示中，页面 about:blank，渲染进程内存 未知",
        "[系统 LB 办公自动化]",
        "地址来源：程序旁的文件 /opt/tolvane/ip-cg.txt",
        "短代码：demo",
        "解析为：http://127.0.0.1:88/oa/",
        "上次检查：（本次运行还没有检查）",
        "等待系统：否",
        "信任的证书：无",
        "窗口：无",
        "[系统 tmfk 财务管理（专业版）]",
        "地址来源：没有地址文件",
        "地址：（未设置）",
        "[代理]",
        "from the environment: http 10.0.0.1:3128",
        "[日志的最后 200 行]",
    };
    for (const char* part : expected)
        EXPECT_TRUE(report.contains(QString::fromUtf8(part))) << part << "\n"
                                                              << report.toStdString();
    for (const char* secret : {"hunter2", "admin", "SESSIONCOOKIE", "sid=", "SECRETQUERY", "#x"})
        EXPECT_FALSE(report.contains(QString::fromUtf8(secret))) << secret;
    // The last 200 lines of the log, oldest first, and nothing after them.
    EXPECT_FALSE(lines.contains(QStringLiteral("line 50")));
    EXPECT_EQ(lines.indexOf(QStringLiteral("line 51")) + 199,
              lines.indexOf(QStringLiteral("line 250")));
    EXPECT_TRUE(report.endsWith(QStringLiteral("line 250\n")));

    // A report of the files alone says so, and a normal last run is not mentioned.
    state.live = false;
    state.lastRunEndedAbnormally.reset();
    const QString filesOnly = DiagnosticsReport::text(state);
    EXPECT_TRUE(filesOnly.contains(QStringLiteral("来源：没有正在运行的程序")));
    EXPECT_FALSE(filesOnly.contains(QStringLiteral("上次运行意外结束")));
    EXPECT_EQ(DiagnosticsReport::fileName(state.madeAt),
              QStringLiteral("Tolvane-诊断信息-20261214-093000.txt"));
}

TEST(LogFile, OneLineAnEventWithTimeLevelAndArea) {
    const QDateTime time(QDate(2026, 12, 14), QTime(9, 30, 1, 42), QTimeZone(8 * 3600));
    EXPECT_EQ(LogFile::line(time, QtInfoMsg, "tolvane.startup", QStringLiteral("W4: 正常")),
              QByteArray("2026-12-14 09:30:01.042 +0800 info tolvane.startup: W4: 正常\n"));
    EXPECT_EQ(
        LogFile::line(time, QtWarningMsg, "tolvane.renderer", QStringLiteral("two\nlines\r\nhere")),
        QByteArray("2026-12-14 09:30:01.042 +0800 warning tolvane.renderer: two | "
                   "lines | here\n"));
}

TEST(LogFile, RotatesBySizeKeepingThreeFiles) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("state/Kelvra/Tolvane"));
    LogFile log(folder, 100);
    const QByteArray line = QByteArray(29, 'x') + '\n'; // 30 bytes
    // 3 lines fill a file; the 4th starts the next one.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(log.append(QByteArray::number(i) + line.mid(1)));
    EXPECT_EQ(contents(LogFile::path(folder, 0)).left(1), QByteArray("9"));
    EXPECT_EQ(contents(LogFile::path(folder, 1)).size(), 90);
    EXPECT_EQ(contents(LogFile::path(folder, 1)).left(1), QByteArray("6"));
    EXPECT_EQ(contents(LogFile::path(folder, 2)).left(1), QByteArray("3"));
    EXPECT_FALSE(QFileInfo::exists(LogFile::path(folder, 3)));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 3);
    for (int index = 0; index < LogFile::Files; ++index)
        EXPECT_LE(QFileInfo(LogFile::path(folder, index)).size(), 100);
    // The tail reads across the files, oldest first.
    const QStringList tail = LogFile::tail(folder, 5);
    ASSERT_EQ(tail.size(), 5);
    EXPECT_TRUE(tail.first().startsWith(QLatin1Char('5')));
    EXPECT_TRUE(tail.last().startsWith(QLatin1Char('9')));
    EXPECT_EQ(LogFile::tail(folder, 100).size(), 7); // lines 0 to 2 went with the oldest file
}

TEST(LogFile, AFolderThatCannotBeWrittenLosesTheLineNotTheProgram) {
    QTemporaryDir dir;
    // A file where the folder should be: nothing can be made under it, even as root.
    const QString blocker = dir.filePath(QStringLiteral("state"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    LogFile log(blocker + QStringLiteral("/Kelvra/Tolvane"));
    EXPECT_FALSE(log.append("lost\n"));
    EXPECT_TRUE(LogFile::tail(log.folder(), 10).isEmpty());
    // A full disk: the write fails, and the next line tries again.
    if (QFileInfo::exists(QStringLiteral("/dev/full"))) {
        QTemporaryDir full;
        ASSERT_TRUE(
            QFile::link(QStringLiteral("/dev/full"), full.filePath(QStringLiteral("tolvane.log"))));
        EXPECT_FALSE(LogFile(full.path()).append("lost\n"));
    }
}

TEST(ProgramLog, TheProgramsAreasGoToTheFileFromAThreadOthersDoNot) {
    QTemporaryDir dir;
    {
        const ProgramLog programLog(dir.path(), false, 1000);
        qCInfo(log::startup, "W4: found, %d ms", 12);
        qCDebug(log::recovery, "a detail that needs --verbose");
        qCInfo(foreignArea, "not ours");
        for (int i = 0; i < 20; ++i)
            qCWarning(log::limits, "refused %d", i);
        ProgramLog::flush();
        const QStringList recent = ProgramLog::recentLines();
        ASSERT_EQ(recent.size(), 21);
        EXPECT_TRUE(
            recent.first().endsWith(QStringLiteral("info tolvane.startup: W4: found, 12 ms")));
    }
    const QStringList lines = LogFile::tail(dir.path(), 100);
    ASSERT_EQ(lines.size(), 21) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral("warning tolvane.limits: refused 19")));
    EXPECT_FALSE(lines.join(QLatin1Char('\n')).contains(QStringLiteral("not ours")));
    EXPECT_TRUE(QFileInfo::exists(LogFile::path(dir.path(), 1))) << "1000 bytes rotate";
    EXPECT_TRUE(ProgramLog::recentLines().isEmpty()) << "no log runs any more";

    // --verbose adds the details.
    QTemporaryDir verboseDir;
    {
        const ProgramLog programLog(verboseDir.path(), true);
        qCDebug(log::recovery, "a detail");
    }
    QLoggingCategory::setFilterRules(QString());
    EXPECT_TRUE(LogFile::tail(verboseDir.path(), 10)
                    .value(0)
                    .endsWith(QStringLiteral("debug tolvane.recovery: a detail")));
}

TEST(RunMarker, ARunThatDidNotEndNormallyIsFoundAtTheNextStart) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Kelvra/Tolvane"));
    RunMarker first(folder);
    EXPECT_FALSE(first.begin()) << "no run before";
    EXPECT_TRUE(QFileInfo::exists(first.path()));
    first.end();
    EXPECT_FALSE(QFileInfo::exists(first.path()));
    EXPECT_FALSE(RunMarker(folder).begin()) << "the last run ended normally";

    // This run is killed: its mark stays. Its log was written a while after it started.
    QFile log(LogFile::path(folder, 0));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.write("last line\n");
    log.close();
    const QDateTime lastWritten = QDateTime::currentDateTime().addSecs(30);
    ASSERT_TRUE(log.open(QIODevice::Append));
    ASSERT_TRUE(log.setFileTime(lastWritten, QFileDevice::FileModificationTime));
    log.close();
    RunMarker next(folder);
    EXPECT_EQ(next.lastAbnormalEnd(), next.lastAbnormalEnd()) << "reading changes nothing";
    const std::optional<QDateTime> ended = next.begin();
    ASSERT_TRUE(ended);
    EXPECT_LE(qAbs(ended->msecsTo(lastWritten)), 1000);
}
