#pragma once

#include <QString>

namespace tolvane {

enum class ConsoleStream { Output, Error };

// Writes `text` where a user who started the program from a command line reads it: standard
// output or standard error. On Windows the program has no console of its own and writes to the
// console of the command line that started it, or to where its output was redirected.
void writeToConsole(const QString& text, ConsoleStream stream);

} // namespace tolvane
