#include "Bench.h"

#include "HeadlessQt.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>

namespace tolvane::bench {
namespace {

std::map<std::string, int (*)()>& registry() {
    static std::map<std::string, int (*)()> benchmarks;
    return benchmarks;
}

} // namespace

Registration::Registration(const char* name, int (*run)()) {
    registry()[name] = run;
}

Timings measure(int count, const std::function<void()>& step) {
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const auto start = std::chrono::steady_clock::now();
        step();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    return summarize(std::move(times));
}

Timings summarize(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    if (values.empty())
        return {};
    const auto at = [&](double fraction) {
        return values[std::min(
            values.size() - 1,
            static_cast<std::size_t>(fraction * static_cast<double>(values.size())))];
    };
    return {at(0.5), at(0.95)};
}

void report(const std::string& name, const Timings& timings, const std::string& target, bool met) {
    std::printf("%s: median %.3f ms, p95 %.3f ms (target: %s) %s\n", name.c_str(), timings.medianMs,
                timings.p95Ms, target.c_str(), met ? "met" : "MISSED");
    std::fflush(stdout);
}

} // namespace tolvane::bench

// tolvane_bench [--list] [NAME...]: runs the named benchmarks, all of them without names.
int main(int argc, char** argv) {
    tolvane::test::prepareHeadlessQt();
    QApplication app(argc, argv);
    auto& benchmarks = tolvane::bench::registry();
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--list") == 0) {
            for (const auto& [name, run] : benchmarks)
                std::printf("%s\n", name.c_str());
            return 0;
        }
        names.emplace_back(argv[i]);
    }
    if (names.empty())
        for (const auto& [name, run] : benchmarks)
            names.push_back(name);

    int failures = 0;
    for (const std::string& name : names) {
        const auto found = benchmarks.find(name);
        if (found == benchmarks.end()) {
            std::fprintf(stderr, "no benchmark named %s (see --list)\n", name.c_str());
            ++failures;
            continue;
        }
        try {
            if (found->second() != 0)
                ++failures;
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s: %s\n", name.c_str(), error.what());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
