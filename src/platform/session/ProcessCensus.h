#pragma once

#include <QString>

#include <memory>

namespace tolvane {

// Counts the running processes of the current user whose program file has a given name.
// Each operating system has its own implementation.
class ProcessCensus {
public:
    virtual ~ProcessCensus() = default;
    // `programFileName` is a file name without folder ("tolvane", "tolvane.exe"). Only an
    // equal name counts, not one that merely contains it. A process that was started with
    // `leftOutArgument` as one of its arguments (the same text exactly) does not count; an
    // empty `leftOutArgument` leaves none out.
    virtual int countRunning(const QString& programFileName,
                             const QString& leftOutArgument) const = 0;

    static std::unique_ptr<ProcessCensus> create();
};

} // namespace tolvane
