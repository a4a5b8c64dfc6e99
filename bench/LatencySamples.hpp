#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

// The duration of every iteration of a benchmark run, reported as its median and its 99th and
// 99.9th percentiles: a mean hides the rare long waits that matter on the game thread.
class LatencySamples
{
public:
    using Clock = std::chrono::steady_clock;

    explicit LatencySamples(const benchmark::State& state) { samples.reserve(static_cast<std::size_t>(state.max_iterations)); }

    // Runs operation and keeps its duration; returns it in seconds, for manual timing.
    template <class Operation>
    double Time(Operation operation)
    {
        const auto start = Clock::now();
        operation();
        const auto duration = Clock::now() - start;
        samples.push_back(duration);
        return std::chrono::duration<double>(duration).count();
    }

    void Report(benchmark::State& state)
    {
        if (samples.empty())
        {
            return;
        }
        std::sort(samples.begin(), samples.end());
        state.counters["p50_ns"] = Nanoseconds(Percentile(500));
        state.counters["p99_ns"] = Nanoseconds(Percentile(990));
        state.counters["p999_ns"] = Nanoseconds(Percentile(999));
    }

private:
    // In tenths of a percent.
    Clock::duration Percentile(std::size_t permille) const { return samples[(samples.size() - 1) * permille / 1000]; }

    static double Nanoseconds(Clock::duration duration)
    {
        return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(duration).count());
    }

    std::vector<Clock::duration> samples;
};
