#include "platform/text/AnsiCodec.h"
#include "platform/text/TextFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tolvane;

namespace {

QByteArray gbk(const QString& text) {
    return *AnsiCodec::encode(text);
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(TextFile, FirstLineEndsAtTheFirstCarriageReturn) {
    const struct {
        const char* name;
        QByteArray content;
        QString line;
    } cases[] = {
        {"crlf", "192.168.0.10\r\nsecond\r\n", QStringLiteral("192.168.0.10")},
        {"lone cr", "host.example\rsecond", QStringLiteral("host.example")},
        {"lone lf stays in the line", "10.0.0.1\nsecond\r\n", QStringLiteral("10.0.0.1\nsecond")},
        {"trailing lf", "10.0.0.1\n", QStringLiteral("10.0.0.1\n")},
        {"no line end", "abc", QStringLiteral("abc")},
        {"leading blank kept", " 10.0.0.1\r\n", QStringLiteral(" 10.0.0.1")},
        {"gbk", gbk(QStringLiteral("服务器。中国")) + "\r\n", QStringLiteral("服务器。中国")},
        {"empty file", QByteArray(), QString()},
        {"empty first line", "\r\n10.0.0.1\r\n", QString()},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("ip-W4.txt"));
        writeBytes(path, c.content);
        ASSERT_TRUE(TextFile::isRegularFile(path));
        const FileResult read = TextFile::readFirstLine(path);
        EXPECT_TRUE(read.ok) << read.error.toStdString();
        EXPECT_EQ(read.text, c.line);
    }
}

TEST(TextFile, OnlyARegularFileCounts) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("ip-lb.txt"));
    ASSERT_TRUE(QDir().mkdir(folder));
    EXPECT_FALSE(TextFile::isRegularFile(folder));
    EXPECT_FALSE(TextFile::isRegularFile(dir.filePath(QStringLiteral("missing.txt"))));
    const FileResult missing = TextFile::readFirstLine(dir.filePath(QStringLiteral("missing.txt")));
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(missing.error.contains(QStringLiteral("missing.txt")));
}

TEST(TextFile, WriteLineRoundTripsInGbkWithCrLf) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ip-cg.txt"));
    writeBytes(path, "old.example\r\nmore lines\r\n");
    const QString address = QStringLiteral("财务.例子.cn:8080");
    ASSERT_TRUE(TextFile::writeLine(path, address).ok);
    EXPECT_EQ(readBytes(path), gbk(address) + "\r\n");
    EXPECT_EQ(TextFile::readFirstLine(path).text, address);
    // Blanks are written as given.
    ASSERT_TRUE(TextFile::writeLine(path, QStringLiteral("   ")).ok);
    EXPECT_EQ(readBytes(path), QByteArray("   \r\n"));
}

TEST(TextFile, FailedWriteKeepsTheOldFileAndSaysWhy) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ip-W4.txt"));
    writeBytes(path, "10.1.1.1\r\n");

    // A character GBK cannot hold is refused rather than written as a stand-in.
    const FileResult refused = TextFile::writeLine(path, QStringLiteral("host\U0001F600.example"));
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.error.contains(QStringLiteral("ip-W4.txt")));
    EXPECT_EQ(readBytes(path), QByteArray("10.1.1.1\r\n"));

    // A folder that cannot be written to (root ignores permissions, so use a folder standing
    // where the folder part of the path should be a file).
    const QString blocked = dir.filePath(QStringLiteral("notafolder/ip-W4.txt"));
    writeBytes(dir.filePath(QStringLiteral("notafolder")), "x");
    const FileResult failed = TextFile::writeLine(blocked, QStringLiteral("10.2.2.2"));
    EXPECT_FALSE(failed.ok);
    EXPECT_TRUE(failed.error.contains(QStringLiteral("notafolder")));
    EXPECT_FALSE(failed.error.endsWith(QStringLiteral("：")));

    // A folder in the way of the file itself.
    const QString folderInTheWay = dir.filePath(QStringLiteral("ip-lb.txt"));
    ASSERT_TRUE(QDir().mkdir(folderInTheWay));
    EXPECT_FALSE(TextFile::writeLine(folderInTheWay, QStringLiteral("10.3.3.3")).ok);
    EXPECT_TRUE(QFileInfo(folderInTheWay).isDir());
}

TEST(TextFile, OnlyTheFirst64KiBAreRead) {
    constexpr qint64 Limit = 64 * 1024;
    constexpr qint64 HundredMiB = 100LL * 1024 * 1024;
    QByteArray binary;
    for (int i = 0; i < 4096; ++i)
        binary.append(static_cast<char>(i % 256)); // NUL, control bytes, a CR at 13, high bytes
    QByteArray noCr = binary;
    noCr.replace('\r', 'x');
    const struct {
        const char* name;
        QByteArray head;
        qint64 size; // the file is filled with NUL bytes up to this size
        QString line;
    } cases[] = {
        {"100 MiB after a short line", "10.0.0.1\r\n", HundredMiB, QStringLiteral("10.0.0.1")},
        {"100 MiB without a CR", "10.0.0.1", HundredMiB, QString()},
        {"a line that fills the limit", QByteArray(Limit, 'a'), Limit, QString(Limit, u'a')},
        {"a line one byte too long", QByteArray(Limit, 'a') + "\r\n", 0, QString()},
        {"binary", binary, 0, AnsiCodec::decode(binary.left(13))},
        {"binary without a CR", noCr.repeated(64), 0, QString()},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("ip-W4.txt"));
        writeBytes(path, c.head);
        if (c.size > 0) {
            ASSERT_TRUE(QFile::resize(path, c.size));
        }
        const FileResult read = TextFile::readFirstLine(path);
        EXPECT_TRUE(read.ok) << read.error.toStdString();
        EXPECT_EQ(read.text.size(), c.line.size());
        EXPECT_EQ(read.text, c.line);
    }
}
