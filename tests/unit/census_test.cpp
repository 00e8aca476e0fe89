#include "core/CommandLine.h"
#include "platform/session/ProcessCensus.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace tolvane;

namespace {

// Runs a copy of the shell at `path` with `arguments` after its own, waiting for a line that
// never comes: a process with that program file name and that command line, and no child.
std::unique_ptr<QProcess> runCopyOfShell(const QString& path, const QStringList& arguments) {
    if (!QFile::exists(path)) {
        EXPECT_TRUE(QFile::copy(QStringLiteral("/bin/sh"), path));
    }
    QFile::setPermissions(path,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    auto process = std::make_unique<QProcess>();
    process->start(path, QStringList{QStringLiteral("-c"), QStringLiteral("read line")} + arguments);
    EXPECT_TRUE(process->waitForStarted());
    return process;
}

} // namespace

// The copies of the program that the census counts: a program file of the same name, wherever
// it lies, unless the copy only prints the diagnostics report (it shows no window and ends).
TEST(Census, CountsTheCopiesOfTheProgram) {
    const auto census = ProcessCensus::create();
    const QString diagnose = QLatin1String(CommandLine::DiagnoseOption);
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    EXPECT_EQ(census->countRunning(self, diagnose), 1);

    QTemporaryDir dir;
    const QString name = QStringLiteral("tolvane-census-probe");
    EXPECT_EQ(census->countRunning(name, diagnose), 0);

    struct Case {
        const char* what;
        QString file; // below the temporary folder
        QStringList arguments;
        bool counts;
    };
    const std::vector<Case> cases = {
        {"the program", QStringLiteral("a/") + name, {}, true},
        {"a copy of the program file elsewhere", QStringLiteral("b/") + name, {}, true},
        {"a name that contains ours", name + QStringLiteral("-helper"), {}, false},
        {"another name that contains ours", QStringLiteral("my") + name, {}, false},
        {"a name that ours contains", QStringLiteral("tolvane-census"), {}, false},
        {"a copy that prints the report", QStringLiteral("c/") + name, {diagnose}, false},
        {"the same with the log's details",
         QStringLiteral("d/") + name,
         {QStringLiteral("--verbose"), diagnose},
         false},
        {"a copy started in the background", QStringLiteral("e/") + name,
         {QStringLiteral("--background")}, true},
        {"an argument that only begins like it", QStringLiteral("f/") + name,
         {diagnose + QStringLiteral("x")}, true},
    };
    std::vector<std::unique_ptr<QProcess>> running;
    int expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QDir(dir.path()).mkpath(QFileInfo(dir.filePath(c.file)).path()));
        running.push_back(runCopyOfShell(dir.filePath(c.file), c.arguments));
        expected += c.counts ? 1 : 0;
        EXPECT_EQ(census->countRunning(name, diagnose), expected);
    }
    // Without an argument to leave out, every copy of the name counts.
    EXPECT_EQ(census->countRunning(name, QString()), expected + 2);

    for (auto& process : running) {
        process->kill();
        process->waitForFinished();
    }
    EXPECT_EQ(census->countRunning(name, diagnose), 0);
}
