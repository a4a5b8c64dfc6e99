#include <mod/ChangeSignal.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
using namespace std::chrono_literals;
using Clock = ChangeSignal::Clock;

// Far enough that a sleeper which nothing woke fails the checks below long before it returns.
constexpr auto Far = 120s;

TEST(ChangeSignal, RaiseWakesASleeperAndChangesTheCount)
{
    ChangeSignal signal;
    const std::uint32_t seen = signal.Current();
    std::atomic<bool> asleep{false};
    std::atomic<bool> woken{false};
    const auto deadline = Clock::now() + Far;
    std::thread sleeper([&] {
        asleep = true;
        while (signal.Current() == seen)
        {
            signal.WaitWhileUnchanged(seen, deadline);
        }
        woken = Clock::now() < deadline;
    });
    while (!asleep)
    {
        std::this_thread::yield();
    }
    std::this_thread::sleep_for(50ms); // most likely asleep by now; the result is the same if not
    signal.Raise();
    sleeper.join();

    EXPECT_TRUE(woken.load());
    EXPECT_NE(signal.Current(), seen);
}

TEST(ChangeSignal, ASleeperThatSawAnOlderCountReturnsAtOnce)
{
    ChangeSignal signal;
    const std::uint32_t seen = signal.Current();
    signal.Raise();
    const auto deadline = Clock::now() + Far;
    signal.WaitWhileUnchanged(seen, deadline);
    EXPECT_LT(Clock::now(), deadline);
}

// A sleeper whose deadline were ignored, or read on another clock, would sleep far longer.
TEST(ChangeSignal, ASleeperThatNothingWakesReturnsByItsDeadline)
{
    const ChangeSignal signal;
    const auto deadline = Clock::now() + 100ms;
    signal.WaitWhileUnchanged(signal.Current(), deadline);
    EXPECT_LT(Clock::now(), deadline + 30s);
}
} // namespace
