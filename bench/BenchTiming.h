#pragma once

// The one way our benchmarks time things: run the work several times and take the median,
// so one slow run (a page fault, another process) does not move the figure.

#include <algorithm>
#include <chrono>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

inline double median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

template <class Work>
double medianMs(int runs, Work&& work) {
    std::vector<double> samples;
    for (int i = 0; i < runs; ++i) {
        const Clock::time_point start = Clock::now();
        work();
        samples.push_back(msSince(start));
    }
    return median(std::move(samples));
}

} // namespace bench
