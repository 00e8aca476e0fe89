#include "platform/session/ReplacedFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <utime.h>

using namespace tolvane;

namespace {

void writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(content);
}

// As dpkg installs a file: the new one written beside it, then renamed over it.
void replaceByRename(const QString& path) {
    writeFile(path + QStringLiteral(".dpkg-new"), "new version");
    ASSERT_EQ(::rename(QFile::encodeName(path + QStringLiteral(".dpkg-new")).constData(),
                       QFile::encodeName(path).constData()),
              0);
}

} // namespace

// The program's files in two folders (its own, and the browser engine's): what happens to one of
// them, and whether that counts as replaced, first from the folders' watch alone and then when
// asked to look again.
TEST(ReplacedFiles, NoticesAFileReplacedUnderItOnce) {
    const struct {
        const char* what;
        std::function<void(const QString&)> change; // on the engine's resource file
        bool replaced;
    } cases[] = {
        {"renamed over by a new file", replaceByRename, true},
        {"written in place", [](const QString& path) { writeFile(path, "patched in place"); },
         false},
        {"touched",
         [](const QString& path) {
             ASSERT_EQ(::utime(QFile::encodeName(path).constData(), nullptr), 0);
         },
         false},
        {"deleted and not back", [](const QString& path) { QFile::remove(path); }, false},
        {"deleted and made again",
         [](const QString& path) {
             QFile::remove(path);
             // Another file, that may not reuse the old one's number while this one is held.
             writeFile(path + QStringLiteral(".spare"), "spare");
             writeFile(path, "made again");
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("opt/tolvane")));
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("share/resources")));
        const QString program = root.filePath(QStringLiteral("opt/tolvane/tolvane"));
        const QString resources = root.filePath(QStringLiteral("share/resources/engine.pak"));
        const QString missing = root.filePath(QStringLiteral("share/resources/icudtl.dat"));
        writeFile(program, "program");
        writeFile(resources, "resources");
        // Keep the old file alive, as the running program keeps its own: its number is not
        // given to the new one.
        QFile heldOpen(resources);
        ASSERT_TRUE(heldOpen.open(QIODevice::ReadOnly));

        ReplacedFiles files({program, resources, missing});
        EXPECT_EQ(files.paths(), QStringList({program, resources}))
            << "a missing file is not watched";
        QSignalSpy said(&files, &ReplacedFiles::replacedWhileRunning);

        c.change(resources);
        // The folder's watch alone finds a replacement; nothing else looks.
        EXPECT_EQ(said.wait(c.replaced ? 5000 : 300), c.replaced);
        files.check();
        EXPECT_EQ(files.replaced(), c.replaced);
        ASSERT_EQ(said.size(), c.replaced ? 1 : 0);
        if (c.replaced) {
            EXPECT_EQ(said.at(0).at(0).toString(), resources);
        }

        // A missing file that appears later is nobody's replacement. The program file replaced
        // now is said unless a replacement was said already: once in all.
        writeFile(missing, "new file");
        replaceByRename(program);
        files.check();
        said.wait(300);
        EXPECT_EQ(said.size(), 1) << "said " << said.size() << " times";
    }
}
