#include "platform/text/TextFile.h"

#include "platform/text/AnsiCodec.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace tolvane {
namespace {

FileResult failure(const QString& path, const QString& reason) {
    return {false, QString(),
            QCoreApplication::translate("TextFile", "无法写入文件 %1：%2")
                .arg(QDir::toNativeSeparators(path), reason)};
}

FileResult removeFailure(const QString& path, const QString& reason) {
    return {false, QString(),
            QCoreApplication::translate("TextFile", "无法删除文件 %1：%2")
                .arg(QDir::toNativeSeparators(path), reason)};
}

FileResult readFailure(const QString& path, const QString& reason) {
    return {false, QString(),
            QCoreApplication::translate("TextFile", "无法读取文件 %1：%2")
                .arg(QDir::toNativeSeparators(path), reason)};
}

} // namespace

bool TextFile::isRegularFile(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

FileResult TextFile::readFirstLine(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return readFailure(path, file.errorString());
    // A huge or binary file costs no more than this.
    const QByteArray content = file.read(FirstLineLimit);
    if (file.error() != QFileDevice::NoError)
        return readFailure(path, file.errorString());
    const qsizetype lineEnd = content.indexOf('\r');
    if (lineEnd >= 0)
        return {true, AnsiCodec::decode(content.left(lineEnd)), QString()};
    // A line that does not end within the limit is no address: nothing of it is used.
    return {true, file.atEnd() ? AnsiCodec::decode(content) : QString(), QString()};
}

FileResult TextFile::writeLine(const QString& path, const QString& text) {
    const auto encoded = AnsiCodec::encode(text);
    if (!encoded)
        return failure(path, QCoreApplication::translate("TextFile",
                                                         "地址中含有本机字符集 (%1) 无法保存的字符")
                                 .arg(QString::fromLatin1(AnsiCodec::codePageName())));
    return replace(path, *encoded + QByteArrayLiteral("\r\n"));
}

FileResult TextFile::replace(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failure(path, file.errorString());
    if (file.write(content) != content.size() || !file.commit())
        return failure(path, file.errorString());
    return {};
}

FileResult TextFile::remove(const QString& path) {
    QFile file(path);
    if (!file.exists() || file.remove())
        return {};
    return removeFailure(path, file.errorString());
}

} // namespace tolvane
