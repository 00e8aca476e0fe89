#include "client/Updates.h"

#include "core/VendorEndpoints.h"
#include "platform/desktop/Desktop.h"

#include <QUrl>

namespace tolvane {

// Nothing downloaded runs from here yet: the maker's site, where the user gets the installer.
void installUpdate(Updates&, Desktop& desktop, QWidget*, const ReleaseManifest&) {
    desktop.openUrl(QUrl(QString::fromUtf8(VendorSite) + QLatin1Char('/')));
}

} // namespace tolvane
