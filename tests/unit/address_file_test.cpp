#include "client/AddressFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

const QString Name = QStringLiteral("ip-W4.txt");

QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Makes folders unwritable for the test's life, even for root: immutable where the file system
// allows it, read-only otherwise.
class Locks {
public:
    ~Locks() {
        for (const QString& folder : std::as_const(m_locked)) {
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), folder});
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner);
        }
    }

    // False when this machine cannot keep the test from writing there.
    bool lock(const QString& folder) {
        m_locked.append(folder);
        if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), folder}) != 0)
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        QFile probe(QDir(folder).filePath(QStringLiteral(".probe")));
        if (!probe.open(QIODevice::WriteOnly))
            return true;
        probe.remove();
        return false;
    }

private:
    QStringList m_locked;
};

} // namespace

// The file beside the program is a preset or a portable copy's own; the user's own copy, once it
// exists, is what every read takes, so a save goes where the next read looks.
TEST(AddressFile, ReadsTheUserCopyFirstAndSavesWhereTheNextReadLooks) {
    enum Place { Nowhere, Beside, User };
    const struct {
        const char* name;
        bool userCopy;        // the user's own copy exists before the save
        bool programWritable; // the program folder
        bool userWritable;    // the user's configuration folder (or the folder it goes in)
        Place read;           // the file read before the save
        Place written;        // where the save lands, Nowhere when it fails
    } cases[] = {
        {"portable copy in a writable folder", false, true, true, Beside, Beside},
        {"installed, first save of a user", false, false, true, Beside, User},
        {"installed, the user's copy exists", true, false, true, User, User},
        {"writable program folder behind the user's copy", true, true, true, User, User},
        {"nothing writable, no user copy", false, false, false, Beside, Nowhere},
        {"nothing writable, the user's copy exists", true, false, false, User, Nowhere},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        const AddressFile::Folders folders{root.filePath(QStringLiteral("program")),
                                           root.filePath(QStringLiteral("config/Kelvra/Tolvane"))};
        const QString beside = QDir(folders.program).filePath(Name);
        const QString own = QDir(folders.user).filePath(Name);
        writeBytes(beside, "10.0.0.1\r\n"); // the administrator's preset
        ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("config"))));
        if (c.userCopy)
            writeBytes(own, "10.0.0.2\r\n");

        const QString pathOf[] = {QString(), beside, own};
        EXPECT_EQ(AddressFile::readPath(folders, Name), pathOf[c.read]);

        Locks locks;
        if (!c.programWritable && !locks.lock(folders.program))
            GTEST_SKIP() << "cannot make a folder unwritable here";
        if (!c.userWritable &&
            !locks.lock(c.userCopy ? folders.user : root.filePath(QStringLiteral("config"))))
            GTEST_SKIP() << "cannot make a folder unwritable here";

        const AddressFile::Saved saved =
            AddressFile::save(folders, Name, QStringLiteral("127.0.0.1"));
        EXPECT_EQ(saved.ok, c.written != Nowhere);
        EXPECT_EQ(saved.path, pathOf[c.written]);
        EXPECT_EQ(readBytes(beside), c.written == Beside ? "127.0.0.1\r\n" : "10.0.0.1\r\n");
        const QByteArray ownBefore = c.userCopy ? "10.0.0.2\r\n" : "<missing>";
        EXPECT_EQ(readBytes(own), c.written == User ? "127.0.0.1\r\n" : ownBefore);
        if (c.written != Nowhere) {
            EXPECT_TRUE(saved.error.isEmpty());
            EXPECT_EQ(AddressFile::readPath(folders, Name), saved.path); // the next read finds it
        } else {
            // The message names what could not be written, with the reason.
            EXPECT_TRUE(
                saved.error.contains(QDir::toNativeSeparators(c.userCopy ? own : folders.user)))
                << saved.error.toStdString();
            if (!c.userCopy) {
                EXPECT_TRUE(saved.error.contains(QDir::toNativeSeparators(beside)))
                    << saved.error.toStdString();
            }
        }
        EXPECT_EQ(QDir(folders.program).entryList(QDir::Files), QStringList{Name});
    }
}

TEST(AddressFile, NoUserFolderAndTextsTheCodePageCannotHold) {
    QTemporaryDir root;
    const AddressFile::Folders folders{root.path(), QString()};
    const QString beside = root.filePath(Name);
    EXPECT_EQ(AddressFile::readPath(folders, Name), beside);

    writeBytes(beside, "10.0.0.1\r\n");
    const AddressFile::Saved refused =
        AddressFile::save(folders, Name, QStringLiteral("host\U0001F600.example"));
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error.count(Name), 1) << refused.error.toStdString();
    EXPECT_EQ(readBytes(beside), "10.0.0.1\r\n");

    Locks locks;
    if (!locks.lock(root.path()))
        GTEST_SKIP() << "cannot make a folder unwritable here";
    const AddressFile::Saved failed = AddressFile::save(folders, Name, QStringLiteral("10.9.9.9"));
    EXPECT_FALSE(failed.ok);
    EXPECT_TRUE(failed.error.contains(Name));
    EXPECT_EQ(readBytes(beside), "10.0.0.1\r\n");
}
