// The command line: arguments separated by NUL bytes, as the program gets them.
#include "FuzzFiles.h"

#include "core/CommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QStringList arguments;
    for (const QByteArray& argument : tolvane::fuzz::bytes(data, size).split('\0'))
        arguments.append(QString::fromLocal8Bit(argument));
    const tolvane::CommandLine line = tolvane::CommandLine::parse(arguments);
    if (line.action == tolvane::CommandLine::Action::Refuse && line.error.isEmpty())
        __builtin_trap();
    // The report opens nothing and starts nothing in the background.
    if (line.action == tolvane::CommandLine::Action::Diagnose &&
        (!line.openKey.isEmpty() || line.background))
        __builtin_trap();
    return 0;
}
