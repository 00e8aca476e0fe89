#include "client/SystemReport.h"

#include "browser/BrowserControl.h"
#include "client/AddressFile.h"
#include "client/Form1.h"
#include "client/SystemRecovery.h"
#include "client/SystemStartup.h"
#include "core/SystemCatalogue.h"
#include "platform/desktop/Desktop.h"
#include "platform/session/ProcessMemory.h"
#include "platform/text/TextFile.h"

#include <QApplication>
#include <QDir>
#include <QWebEnginePage>

namespace tolvane::SystemReport {
namespace {

// The loaded client windows of `key`, oldest first.
QList<Form1*> windowsOf(const QString& key) {
    QList<Form1*> windows;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return windows;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<Form1*>(widget);
            form && form->isLoaded() && form->systemKey() == key)
            windows.append(form);
    return windows;
}

void addCheck(DiagnosticsState::System& system, const SystemCheck::Result& check) {
    if (!check.at.isValid() || (system.checkedAt.isValid() && check.at < system.checkedAt))
        return;
    system.checkedAt = check.at;
    system.checkMs = check.ms;
    system.checkResult = SystemAddress::reasonText(check.why, check.failure);
}

void addAddress(const Desktop& desktop, const CatalogueEntry& entry,
                DiagnosticsState::System& system) {
    const AddressFile::Folders folders{desktop.programFolder(), desktop.userConfigFolder()};
    system.addressFile =
        QDir::toNativeSeparators(AddressFile::readPath(folders, entry.addressFile));
    if (TextFile::isRegularFile(system.addressFile)) {
        system.source = system.addressFile.startsWith(QDir::toNativeSeparators(folders.user))
                            ? DiagnosticsState::System::Source::UserFile
                            : DiagnosticsState::System::Source::ProgramFile;
        const FileResult line = TextFile::readFirstLine(system.addressFile);
        if (line.ok)
            system.z = line.text;
    }
    system.shortCode = system.source != DiagnosticsState::System::Source::None &&
                       !SystemAddress::isServerAddress(system.z);
}

void addWindows(DiagnosticsState::System& system) {
    const QList<Form1*> windows = windowsOf(system.key);
    for (Form1* form : windows) {
        if (form == windows.first()) // the address it resolved to
            system.home = form->home;
        addCheck(system, form->startup()->lastCheck());
        addCheck(system, form->recovery()->lastCheck());
        if (form->recovery()->isWaiting() && !system.waiting) {
            system.waiting = true;
            system.nextRetry = form->recovery()->nextRetry();
            system.retryInSeconds = form->recovery()->secondsToNextRetry();
        }
        DiagnosticsState::Window window;
        window.inTray = form->isInTray();
        if (form->WebBrowser1) {
            window.page = form->WebBrowser1->url().toString();
            window.rendererBytes = processMemory(form->WebBrowser1->page()->renderProcessPid());
        }
        system.windows.append(window);
    }
}

} // namespace

void addTo(const Desktop& desktop, bool live, DiagnosticsState::System& system) {
    addAddress(desktop, SystemCatalogue::lookup(system.key), system);
    if (live)
        addWindows(system);
}

} // namespace tolvane::SystemReport
