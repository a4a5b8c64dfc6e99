/*
 * SIGINT and SIGTERM stop the host through one atomic flag that the handler sets and the waits
 * below poll every PollInterval. A stop is therefore noticed within about 20 ms of any sleep.
 */
#include "StopSignal.hpp"

#include <atomic>
#include <csignal>
#include <thread>

namespace Host
{
namespace
{
std::atomic<bool> Requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler may only touch a lock-free flag");

constexpr std::chrono::milliseconds PollInterval{20};

extern "C" void OnStopSignal(int)
{
    Requested.store(true, std::memory_order_relaxed);
}
} // namespace

void InstallStopHandlers()
{
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
}

bool StopRequested()
{
    return Requested.load(std::memory_order_relaxed);
}

bool SleepUnlessStopped(std::chrono::duration<double> duration)
{
    // steady_clock keeps the deadline clear of wall-clock changes. For example, 0.05 s sleeps 20,
    // 20 and then 10 ms, checking the flag between the slices.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::nanoseconds>(duration);
    while (!StopRequested())
    {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
        {
            return true;
        }
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(deadline - now, PollInterval));
    }
    return false;
}

void WaitForStop()
{
    while (!StopRequested())
    {
        std::this_thread::sleep_for(PollInterval);
    }
}
} // namespace Host
