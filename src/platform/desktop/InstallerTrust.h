#pragma once

#include <QString>

namespace tolvane {

struct InstallerTrust {
    bool trusted = false;
    QString why; // why not, in words for the user
};

// Whether the system trusts the signature of the installer at `path`: on Windows its Authenticode
// signature, checked by Windows with the whole chain; elsewhere no installer is ever run.
InstallerTrust installerTrust(const QString& path);

} // namespace tolvane
