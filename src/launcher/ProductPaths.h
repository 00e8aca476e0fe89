#pragma once

#include <QString>

namespace tolvane {

// Where the maker's desktop products and the browser shell live on this operating system.
namespace ProductPaths {

// The property-management program.
QString propertyProgram();
// The inventory program, below the folder named by the "ProgramFiles" variable (which may be
// empty).
QString inventoryProgram(const QString& programFiles);
// The browser shell beside the program.
QString browserShell(const QString& programFolder);

} // namespace ProductPaths
} // namespace tolvane
