#pragma once

#include <QString>
#include <QStringList>

namespace tolvane {

// Where the maker's desktop products and the browser shell live on this operating system.
namespace ProductPaths {

// The property-management program.
QString propertyProgram();
// The environment variables that name the folders the inventory program may be installed
// in, in the order they are searched.
QStringList programFilesVariables();
// The inventory program, given the values of those variables (any of them may be empty):
// below the first folder where it is installed, else below the first folder named.
QString inventoryProgram(const QStringList& programFiles);
// The browser shell beside the program.
QString browserShell(const QString& programFolder);

} // namespace ProductPaths
} // namespace tolvane
