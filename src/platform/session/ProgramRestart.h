#pragma once

#include <QString>
#include <QStringList>

namespace tolvane {

// Runs `program` with `arguments` in place of this process, which has finished its work: on
// Linux the process becomes the new program (the same process, so no copy of the old one is
// left for the new one to find); on Windows the new program starts and this one ends. False
// when the program could not be started; the caller then simply ends.
bool runInstead(const QString& program, const QStringList& arguments);

} // namespace tolvane
