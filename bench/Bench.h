#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace tolvane::bench {

// A benchmark prints its own results and returns 0, or nonzero when it could not measure.
// Each one registers itself from its own .cpp file:
//     static const Registration fetch("fetch", &runFetch);
struct Registration {
    Registration(const char* name, int (*run)());
};

// Median and 95th percentile of the milliseconds it took to run `step` `count` times.
struct Timings {
    double medianMs = 0;
    double p95Ms = 0;
};
Timings measure(int count, const std::function<void()>& step);
// Median and 95th percentile of values measured some other way.
Timings summarize(std::vector<double> values);

// "name: median 0.84 ms, p95 1.20 ms (target: median < 2 ms) met"
void report(const std::string& name, const Timings& timings, const std::string& target, bool met);

} // namespace tolvane::bench
