#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

// A count that threads sleep on until it changes. Raise is for a side that must never wait: one
// atomic increment and one load, and a system call only while a thread sleeps. A sleeper counts
// itself in before it looks at the count a last time, and Raise looks for sleepers after it has
// changed the count (both in sequentially consistent order), so either the sleeper sees the new
// count and does not sleep, or Raise sees the sleeper and wakes it.
class ChangeSignal
{
public:
    using Clock = std::chrono::steady_clock;

    std::uint32_t Current() const { return count.load(std::memory_order_seq_cst); }

    // Sleeps while the count is still seen, until Raise or deadline (time_point::max(): none). May
    // return earlier: the caller looks again at what it waits for.
    void WaitWhileUnchanged(std::uint32_t seen, Clock::time_point deadline) const;

    void Raise();

private:
    std::atomic<std::uint32_t> count{0};
    mutable std::atomic<std::uint32_t> sleepers{0};
};
