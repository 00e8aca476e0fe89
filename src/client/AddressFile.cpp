#include "client/AddressFile.h"

#include "platform/text/AnsiCodec.h"
#include "platform/text/TextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace tolvane::AddressFile {
namespace {

QString userCopy(const Folders& folders, const QString& fileName) {
    return folders.user.isEmpty() ? QString() : QDir(folders.user).filePath(fileName);
}

QString besideProgram(const Folders& folders, const QString& fileName) {
    return QDir(folders.program).filePath(fileName);
}

} // namespace

QString readPath(const Folders& folders, const QString& fileName) {
    const QString own = userCopy(folders, fileName);
    return !own.isEmpty() && TextFile::isRegularFile(own) ? own : besideProgram(folders, fileName);
}

Saved save(const Folders& folders, const QString& fileName, const QString& text) {
    const QString own = userCopy(folders, fileName);
    QStringList places;
    if (own.isEmpty() || !TextFile::isRegularFile(own))
        places.append(besideProgram(folders, fileName));
    if (!own.isEmpty())
        places.append(own);

    // A text the code page cannot hold fails the same way everywhere: say it once.
    if (!AnsiCodec::encode(text))
        return {false, QString(), TextFile::writeLine(places.constFirst(), text).error};

    QStringList errors;
    for (const QString& path : std::as_const(places)) {
        const QString folder = QFileInfo(path).absolutePath();
        if (!QDir().mkpath(folder)) {
            errors.append(QCoreApplication::translate("AddressFile", "无法建立文件夹 %1")
                              .arg(QDir::toNativeSeparators(folder)));
            continue;
        }
        const FileResult written = TextFile::writeLine(path, text);
        if (written.ok)
            return {true, path, QString()};
        errors.append(written.error);
    }
    return {false, QString(), errors.join(QLatin1Char('\r'))};
}

} // namespace tolvane::AddressFile
