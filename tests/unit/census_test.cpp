#include "platform/session/ProcessCensus.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace tolvane;

namespace {

// Copies /bin/sleep to `path`, so a process runs with that program file name.
std::unique_ptr<QProcess> runCopyOfSleep(const QString& path) {
    if (!QFile::exists(path)) {
        EXPECT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), path));
    }
    QFile::setPermissions(path,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    auto process = std::make_unique<QProcess>();
    process->start(path, {QStringLiteral("30")});
    EXPECT_TRUE(process->waitForStarted());
    return process;
}

} // namespace

TEST(Census, CountsOnlyProgramsWithTheSameFileName) {
    const auto census = ProcessCensus::create();
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    EXPECT_EQ(census->countRunning(self), 1);

    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("a")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("b")));
    const QString name = QStringLiteral("tolvane-census-probe");
    EXPECT_EQ(census->countRunning(name), 0);

    std::vector<std::unique_ptr<QProcess>> running;
    running.push_back(runCopyOfSleep(dir.filePath(QStringLiteral("a/") + name)));
    EXPECT_EQ(census->countRunning(name), 1);
    // A copy of the same program file elsewhere counts.
    running.push_back(runCopyOfSleep(dir.filePath(QStringLiteral("b/") + name)));
    // Names that merely contain ours, or that it contains, do not.
    running.push_back(runCopyOfSleep(dir.filePath(name + QStringLiteral("-helper"))));
    running.push_back(runCopyOfSleep(dir.filePath(QStringLiteral("my") + name)));
    running.push_back(runCopyOfSleep(dir.filePath(QStringLiteral("tolvane-census"))));
    EXPECT_EQ(census->countRunning(name), 2);

    for (auto& process : running) {
        process->kill();
        process->waitForFinished();
    }
    EXPECT_EQ(census->countRunning(name), 0);
}
