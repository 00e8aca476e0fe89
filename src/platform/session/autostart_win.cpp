#include "platform/session/Autostart.h"
#include "platform/win/RunKey.h"

#include <QCoreApplication>
#include <QDir>

namespace tolvane {
namespace {

const std::wstring ValueName = L"Tolvane";

// The current user's Run key holds the program's command line under its name.
class RunKeyAutostart final : public Autostart {
public:
    bool isEnabled() const override { return win::runAtLogon(ValueName).has_value(); }

    QString setEnabled(bool enabled) override {
        const QString program = QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
        const win::RunKeyChange change =
            enabled ? win::setRunAtLogon(ValueName,
                                         (QLatin1Char('"') + program + QStringLiteral("\" ") +
                                          QString::fromLatin1(BackgroundOption))
                                             .toStdWString())
                    : win::removeRunAtLogon(ValueName);
        if (change.ok)
            return QString();
        return QCoreApplication::translate("Autostart", "无法更改注册表 HKEY_CURRENT_USER\\%1：%2")
            .arg(QString::fromWCharArray(win::RunKeyPath), QString::fromStdWString(change.error));
    }
};

} // namespace

std::unique_ptr<Autostart> Autostart::forThisProgram() {
    return std::make_unique<RunKeyAutostart>();
}

} // namespace tolvane
