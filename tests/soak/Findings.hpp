#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// What the soak's clients share: when to stop, what they counted and what they found wrong.
class Findings
{
public:
    using Clock = std::chrono::steady_clock;

    explicit Findings(Clock::duration runTime) : deadline(Clock::now() + runTime) {}

    bool TimeIsUp() const { return Clock::now() >= deadline; }
    Clock::time_point Deadline() const { return deadline; }

    // Records one fault; thread-safe. Only the first few of each run are kept in full.
    void Fail(const std::string& what);
    std::vector<std::string> Faults() const;
    std::uint64_t FaultCount() const { return faultCount.load(); }

    // The newest sequence number any client has seen.
    void Saw(std::uint64_t seq);
    std::uint64_t Newest() const { return newest.load(); }

    std::atomic<std::uint64_t> streamFrames{0};
    std::atomic<std::uint64_t> reconnects{0};
    std::atomic<std::uint64_t> polls{0};
    std::atomic<std::uint64_t> idleConnections{0};

private:
    const Clock::time_point deadline;
    mutable std::mutex mutex;
    std::vector<std::string> faults;
    std::atomic<std::uint64_t> faultCount{0};
    std::atomic<std::uint64_t> newest{0};
};
