#include "platform/session/ProcessCensus.h"
#include "platform/win/Census.h"

namespace tolvane {
namespace {

class WindowsProcessCensus final : public ProcessCensus {
public:
    int countRunning(const QString& programFileName,
                     const QString& leftOutArgument) const override {
        return win::countProcessesOfCurrentUser(programFileName.toStdWString(),
                                                leftOutArgument.toStdWString());
    }
};

} // namespace

std::unique_ptr<ProcessCensus> ProcessCensus::create() {
    return std::make_unique<WindowsProcessCensus>();
}

} // namespace tolvane
