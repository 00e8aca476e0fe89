#include "platform/session/Autostart.h"

#include "platform/session/AutostartEntry.h"
#include "platform/text/TextFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace tolvane {
namespace {

// The desktop's autostart folder ($XDG_CONFIG_HOME/autostart, else ~/.config/autostart) holds
// an entry named as the program's desktop entry.
class XdgAutostart final : public Autostart {
public:
    bool isEnabled() const override {
        QFile entry(path());
        if (!TextFile::isRegularFile(entry.fileName()) || !entry.open(QIODevice::ReadOnly))
            return false;
        return AutostartEntry::startsProgram(entry.read(64 * 1024));
    }

    QString setEnabled(bool enabled) override {
        const QString option = QString::fromLatin1(BackgroundOption);
        return (enabled ? TextFile::replace(path(), AutostartEntry::text(command(), option))
                        : TextFile::remove(path()))
            .error;
    }

private:
    static QString path() {
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
               QStringLiteral("/autostart/example.kelvra.Tolvane.desktop");
    }

    // The command on the PATH when it is this program (an installed package), else the
    // program's own path.
    static QString command() {
        const QFileInfo program(QCoreApplication::applicationFilePath());
        const QString onPath = QStandardPaths::findExecutable(program.fileName());
        if (!onPath.isEmpty() &&
            QFileInfo(onPath).canonicalFilePath() == program.canonicalFilePath())
            return program.fileName();
        return program.absoluteFilePath();
    }
};

} // namespace

std::unique_ptr<Autostart> Autostart::forThisProgram() {
    return std::make_unique<XdgAutostart>();
}

} // namespace tolvane
