#include "Bench.h"

#include "core/CommandLine.h"
#include "platform/session/ProcessCensus.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

extern char** environ;

namespace tolvane::bench {
namespace {

// Processes that only sleep, ended and reaped when this goes.
class Sleepers {
public:
    explicit Sleepers(int count) {
        char program[] = "sleep";
        char seconds[] = "30";
        char* arguments[] = {program, seconds, nullptr};
        for (int i = 0; i < count; ++i) {
            pid_t pid = 0;
            if (posix_spawnp(&pid, "sleep", nullptr, nullptr, arguments, environ) != 0)
                break;
            m_pids.push_back(pid);
        }
    }
    ~Sleepers() {
        for (const pid_t pid : m_pids)
            kill(pid, SIGKILL);
        for (const pid_t pid : m_pids)
            waitpid(pid, nullptr, 0);
    }
    Sleepers(const Sleepers&) = delete;
    Sleepers& operator=(const Sleepers&) = delete;

    int size() const { return static_cast<int>(m_pids.size()); }

private:
    std::vector<pid_t> m_pids;
};

// Counting the program's copies while the machine runs 500 more processes than it does at rest.
int runCensus() {
    constexpr int Extra = 500;
    constexpr int Count = 50;
    const auto census = ProcessCensus::create();
    const Sleepers sleepers(Extra);
    if (sleepers.size() != Extra) {
        std::fprintf(stderr, "census: started only %d of %d sleeping processes\n", sleepers.size(),
                     Extra);
        return 1;
    }
    // Until every child has become "sleep", some would still count as this program.
    for (int i = 0; i < 200 && census->countRunning(QStringLiteral("sleep"), QString()) < Extra;
         ++i)
        usleep(10000);

    int counted = 0;
    const Timings timings = measure(Count, [&] {
        counted = census->countRunning(QStringLiteral("tolvane"),
                                       QLatin1String(CommandLine::DiagnoseOption));
    });
    report("census (countRunning, 500 extra processes)", timings, "median < 10 ms",
           timings.medianMs < 10.0);
    std::printf("  copies of tolvane counted: %d\n", counted);
    return 0;
}

const Registration censusBench("census", &runCensus);

} // namespace
} // namespace tolvane::bench
