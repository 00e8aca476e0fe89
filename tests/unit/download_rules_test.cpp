#include "browser/DownloadRules.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tolvane;
using namespace std::chrono_literals;

namespace {

void touch(const QString& path, QFileDevice::Permissions permissions = {}) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    if (permissions) {
        ASSERT_TRUE(file.setPermissions(permissions));
    }
}

} // namespace

TEST(DownloadRules, ProgramsAndScriptsAreNeverOpened) {
    QTemporaryDir dir;
    const auto plain = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const struct {
        const char* name;
        QFileDevice::Permissions permissions;
        bool program;
    } cases[] = {
        // Windows programs and scripts, in any case, however the name ends.
        {"setup.exe", plain, true},
        {"Setup.EXE", plain, true},
        {"setup.exe.", plain, true},
        {"setup.exe ", plain, true},
        {"installer.msi", plain, true},
        {"run.bat", plain, true},
        {"run.cmd", plain, true},
        {"clean.ps1", plain, true},
        {"invoice.pdf.js", plain, true},
        {"macro.vbs", plain, true},
        {"desktop.lnk", plain, true},
        {"page.hta", plain, true},
        {"screen.scr", plain, true},
        {"tool.jar", plain, true},
        // Linux: a desktop entry, and anything with the run bit.
        {"report.desktop", plain, true},
        {"report.pdf", plain | QFileDevice::ExeOwner, true},
        {"report", plain | QFileDevice::ExeGroup | QFileDevice::ExeOther, true},
        // Documents.
        {"invoice.pdf", plain, false},
        {"export.xlsx", plain, false},
        {"export.exe.xlsx", plain, false},
        {"data.csv", plain, false},
        {"readme", plain, false},
        {"archive.zip", plain, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromUtf8(c.name));
        touch(path, c.permissions);
        EXPECT_EQ(DownloadRules::isProgram(path), c.program);
        QFile::remove(path);
    }
}

TEST(DownloadRules, AFinalNameOverwritesNothing) {
    QTemporaryDir dir;
    touch(dir.filePath(QStringLiteral("report.csv")));
    touch(dir.filePath(QStringLiteral("report (1).csv.download"))); // being written
    touch(dir.filePath(QStringLiteral("notes")));
    const QSet<QString> running{dir.filePath(QStringLiteral("report (2).csv")),
                                dir.filePath(QStringLiteral("export.xlsx"))};
    const struct {
        const char* suggested;
        const char* chosen;
    } cases[] = {
        {"invoice.pdf", "invoice.pdf"},
        {"report.csv", "report (3).csv"}, // on disk, half-written, or running elsewhere
        {"export.xlsx", "export (1).xlsx"},
        {"notes", "notes (1)"},
        {"archive.tar.gz", "archive.tar.gz"},
        {"../../etc/passwd", "passwd"},
        {"", "download"},
        {"..", "download"},
        {"  ", "download"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DownloadRules::freeFileName(dir.path(), QString::fromUtf8(c.suggested), running),
                  QString::fromUtf8(c.chosen))
            << c.suggested;
}

TEST(DownloadRules, AmountAndSpeed) {
    EXPECT_EQ(DownloadRules::amountText(512, 2048), QStringLiteral("512 B / 2.0 KB"));
    EXPECT_EQ(DownloadRules::amountText(3 * 1024 * 1024 + 200 * 1024, 50LL * 1024 * 1024),
              QStringLiteral("3.2 MB / 50.0 MB"));
    EXPECT_EQ(DownloadRules::amountText(5LL * 1024 * 1024 * 1024, -1), QStringLiteral("5.0 GB"));

    // The speed is that of the last three seconds, not of the whole transfer.
    DownloadRules::TransferRate rate;
    const DownloadRules::TransferRate::Clock::time_point start;
    EXPECT_EQ(rate.bytesPerSecond(), 0);
    rate.add(start, 0);
    EXPECT_EQ(rate.bytesPerSecond(), 0);
    for (int second = 1; second <= 10; ++second)
        rate.add(start + second * 1s, second <= 5 ? second * 1000 : 5000 + (second - 5) * 100);
    EXPECT_DOUBLE_EQ(rate.bytesPerSecond(), 100);
    EXPECT_EQ(DownloadRules::speedText(1.5 * 1024 * 1024), QStringLiteral("1.5 MB/秒"));
}
