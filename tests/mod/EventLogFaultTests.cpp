// The event log when allocations fail and when a pusher or a reader is held up midway.
#include "CountedStorage.hpp"
#include "LogEvents.hpp"
#include "TestAllocator.hpp"

#include <mod/EventLog.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
using namespace std::chrono_literals;
constexpr int Capacity = static_cast<int>(EventLog::Capacity);

std::string HookOf(const EventRecord& record)
{
    return std::string(record.Copy().at("hook").as_string());
}

bool Intact(const EventRecord& record)
{
    return record.Copy().at("_seq").as_uint64() == record.seq && HookOf(record).starts_with("Push");
}

// Pushes event with every allocation of this thread failing once `succeeding` have been made;
// true when the push threw.
bool PushFailing(EventLog& log, boost::json::object event, std::size_t succeeding)
{
    const FailingAllocations failing(succeeding);
    try
    {
        log.Push(std::move(event));
    }
    catch (const std::bad_alloc&)
    {
        return true;
    }
    return false;
}

// Pushes whose allocations fail at each point in turn, while a reader copies the log and checks
// every event: a push either stores its event under the next number and returns, or loses it and
// throws, and its number goes with it. The reader only ever sees intact events.
TEST(EventLogLosses, APushThatCannotAllocateThrowsExactlyWhenItLosesItsEvent)
{
    EventLog log;
    std::uint64_t numbers = 0;
    for (; numbers < EventLog::Capacity; ++numbers)
    {
        log.Push(Event("Push" + std::to_string(numbers)));
    }
    std::atomic<bool> pushing{true};
    std::atomic<int> damaged{0};
    std::thread reader([&] {
        while (pushing)
        {
            for (const auto& record : log.Since(0))
            {
                damaged += Intact(record) ? 0 : 1;
            }
        }
    });
    int lost = 0;
    int misreported = 0;
    for (int i = 0; i < 400; ++i)
    {
        const std::string hook = "Push" + std::to_string(i) + "Failing";
        const bool threw = PushFailing(log, Event(hook), static_cast<std::size_t>(i % 4));
        const EventRecord newest = log.Since(0).back();
        const bool stored = HookOf(newest) == hook;
        ++numbers;
        lost += threw ? 1 : 0;
        misreported += threw == stored || (stored && newest.seq != numbers) ? 1 : 0;
    }
    pushing = false;
    reader.join();

    EXPECT_GT(lost, 0) << "no push failed";
    EXPECT_EQ(misreported, 0) << "pushes that threw although stored, returned although lost, or misnumbered";
    EXPECT_EQ(damaged.load(), 0);
}

TEST(EventLogLosses, AnEventThatCannotBeStoredLeavesAGapInTheNumbers)
{
    EventLog log;
    PushMany(log, 3);
    EXPECT_TRUE(PushFailing(log, Event("Lost"), 0));
    log.Push(Event("After"));

    const auto records = log.Since(0);
    EXPECT_EQ(Seqs(records), (std::vector<std::uint64_t>{1, 2, 3, 5}));
    EXPECT_EQ(records.back().Copy().at("_seq").as_uint64(), 5U);
    EXPECT_EQ(HookOf(records.back()), "After");
}

// A lost newest event is no record newer than the one before it: a reader waiting after the newest
// stored event waits for the next stored one, and does not return empty at once.
TEST(EventLogLosses, AWaitAfterTheNewestStoredEventIsNotEndedByALostOne)
{
    EventLog log;
    PushMany(log, 3);
    EXPECT_TRUE(PushFailing(log, Event("Lost"), 0));

    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(log.WaitSince(3, 1).empty());
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1s);

    std::vector<EventRecord> received;
    std::thread waiter([&] { received = log.WaitSince(3, 30); });
    std::this_thread::sleep_for(50ms);
    log.Push(Event("Next"));
    waiter.join();
    EXPECT_EQ(Seqs(received), (std::vector<std::uint64_t>{5}));
}

// A reader whose allocations fail at each point in turn lets go of everything it took: the events
// that later pushes drop are still freed by later reads.
TEST(EventLogLosses, AReaderThatCannotAllocateLeavesDroppedEventsToBeFreed)
{
    EventLog log;
    PushMany(log, Capacity);
    int failedReads = 0;
    for (std::size_t succeeding = 0; succeeding < 4; ++succeeding)
    {
        const FailingAllocations failing(succeeding);
        try
        {
            static_cast<void>(log.Since(0));
        }
        catch (const std::bad_alloc&)
        {
            ++failedReads;
        }
    }
    std::atomic<int> alive{0};
    for (int round = 0; round < 3; ++round)
    {
        for (int i = 0; i < Capacity; ++i)
        {
            log.Push(CountedEvent(alive));
        }
        EXPECT_EQ(log.Since(LargestSeq).size(), 0U); // a later read
    }

    EXPECT_GT(failedReads, 0) << "no read failed";
    EXPECT_LE(alive.load(), Capacity) << "dropped events were kept";
}

// A reader held up while it reads, as a preempted server thread is, holds up no push.
TEST(EventLogStalls, AReaderHeldUpWhileItReadsHoldsUpNoPush)
{
    constexpr auto LongestHold = 10s;
    EventLog log;
    PushMany(log, Capacity);
    std::atomic<bool> holdNextRead{true};
    std::atomic<bool> held{false};
    std::atomic<bool> released{false};
    std::atomic<bool> releasedInTime{false};
    log.SetStallForTests([&](EventLog::StallPoint point) {
        if (point != EventLog::StallPoint::ReaderTaking || !holdNextRead.exchange(false))
        {
            return;
        }
        held = true;
        const auto until = std::chrono::steady_clock::now() + LongestHold;
        while (!released && std::chrono::steady_clock::now() < until)
        {
            std::this_thread::sleep_for(1ms);
        }
        releasedInTime = released.load();
    });
    std::thread reader([&] { static_cast<void>(log.Since(0)); });
    while (!held)
    {
        std::this_thread::yield();
    }
    PushMany(log, 2 * Capacity);
    released = true;
    reader.join();

    EXPECT_TRUE(releasedInTime.load()) << "the pushes waited for the held-up reader";
}

} // namespace
