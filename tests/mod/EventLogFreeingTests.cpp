// Who frees the event log's events and texts, and what the log keeps alive.
#include "CountedStorage.hpp"
#include "LogEvents.hpp"
#include "TestAllocator.hpp"

#include <mod/EventLog.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
constexpr int Capacity = static_cast<int>(EventLog::Capacity);

void PushCounted(EventLog& log, int count, std::atomic<int>& alive)
{
    for (int i = 0; i < count; ++i)
    {
        log.Push(CountedEvent(alive));
    }
}

// A read that takes in what was pushed and hands back nothing.
void ReadNothing(const EventLog& log)
{
    EXPECT_EQ(log.Since(LargestSeq).size(), 0U);
}

// An event that the log drops goes when the last record of it goes: at once when no reader holds
// one, else when the last reader lets go of its record.
TEST(EventLogFreeing, ADroppedEventGoesWithItsLastRecord)
{
    EventLog log;
    std::atomic<int> alive{0};
    PushCounted(log, Capacity, alive);
    std::vector<EventRecord> held = log.Since(0);
    PushMany(log, Capacity);
    ReadNothing(log);
    EXPECT_EQ(alive.load(), Capacity) << "the reader still holds them";
    held.clear();
    EXPECT_EQ(alive.load(), 0);

    PushCounted(log, 1, alive);
    ReadNothing(log);
    PushMany(log, Capacity);
    ReadNothing(log);
    EXPECT_EQ(alive.load(), 0) << "an event that nobody held outlived the read that dropped it";
}

// While nobody reads, pushes free the events beyond twice what the log holds; a reader that comes
// then gets the newest Capacity of them, in order, and the pushes after it free what they had cut
// off.
TEST(EventLogFreeing, WithoutReadersPushesKeepTheLogBounded)
{
    EventLog log;
    std::atomic<int> alive{0};
    int most = 0;
    for (int i = 0; i < 10 * Capacity; ++i)
    {
        PushCounted(log, 1, alive);
        most = std::max(most, alive.load());
    }
    EXPECT_LE(most, 2 * Capacity + 1);

    {
        const auto records = log.Since(0);
        ASSERT_EQ(records.size(), EventLog::Capacity);
        for (std::size_t i = 0; i < records.size(); ++i)
        {
            EXPECT_EQ(records[i].seq, 9 * EventLog::Capacity + 1 + i);
        }
    }
    PushMany(log, Capacity);
    ReadNothing(log);
    EXPECT_EQ(alive.load(), 0);
}

// What a reader that takes the pushed events gets when the push that cuts off the oldest of them
// comes after it has taken the list: before it has walked it (the push gets the link to the events
// cut off first) or after (the reader does). Either way the reader gets the newest Capacity in
// order, and every event is freed once: the reader frees those it took beyond what it keeps, the
// pushes those they cut off.
enum class CutComes
{
    BeforeTheReaderWalks,
    AfterTheReaderWalked,
};

std::ostream& operator<<(std::ostream& out, CutComes when)
{
    return out << (when == CutComes::BeforeTheReaderWalks ? "BeforeTheReaderWalks" : "AfterTheReaderWalked");
}

class EventLogCut : public testing::TestWithParam<CutComes>
{
};

INSTANTIATE_TEST_SUITE_P(EventLogFreeing, EventLogCut,
                         testing::Values(CutComes::BeforeTheReaderWalks, CutComes::AfterTheReaderWalked),
                         testing::PrintToStringParamName());

TEST_P(EventLogCut, TheReaderGetsTheNewestAndEveryEventIsFreedOnce)
{
    EventLog log;
    std::atomic<bool> holdNextTake{GetParam() == CutComes::BeforeTheReaderWalks};
    std::atomic<bool> held{false};
    std::atomic<bool> resume{false};
    log.SetStallForTests([&](EventLog::StallPoint point) {
        if (point != EventLog::StallPoint::ReaderTaking || !holdNextTake.exchange(false))
        {
            return;
        }
        held = true;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!resume && std::chrono::steady_clock::now() < until)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::atomic<int> alive{0};
    PushCounted(log, 2 * Capacity, alive); // the next push cuts

    std::vector<EventRecord> taken;
    std::thread reader([&] { taken = log.Since(0); });
    if (GetParam() == CutComes::BeforeTheReaderWalks)
    {
        while (!held)
        {
            std::this_thread::yield();
        }
    }
    else
    {
        reader.join();
    }
    log.Push(Event("Cuts"));
    resume = true;
    if (reader.joinable())
    {
        reader.join();
    }

    ASSERT_EQ(taken.size(), EventLog::Capacity);
    for (std::size_t i = 0; i < taken.size(); ++i)
    {
        EXPECT_EQ(taken[i].seq, EventLog::Capacity + 1 + i);
    }
    taken.clear();
    PushMany(log, Capacity);
    ReadNothing(log);
    EXPECT_EQ(alive.load(), 0);
}

// Readers take what was pushed at about the moments when, without them, a push would cut the
// pushed events it keeps: each read still gets every event pushed before it began, in order and
// intact.
TEST(EventLogFreeing, ReadsAsPushesCutTheirOldestGetEveryHeldEvent)
{
    constexpr int Pushes = 40 * Capacity;
    EventLog log;
    std::atomic<int> alive{0};
    std::atomic<int> pushed{0};
    std::atomic<int> inconsistent{0};
    std::thread reader([&] {
        int readAt = 0;
        while (pushed < Pushes)
        {
            // Alternately just before and at the push that would cut.
            const int next = readAt + 2 * Capacity - 1 - (readAt / Capacity) % 2;
            while (pushed < next && pushed < Pushes)
            {
                std::this_thread::yield();
            }
            const int before = pushed;
            const auto records = log.Since(0);
            readAt = pushed;
            bool consistent = records.size() == EventLog::Capacity && records.back().seq >= static_cast<std::uint64_t>(before);
            for (std::size_t i = 0; consistent && i < records.size(); ++i)
            {
                consistent = (i == 0 || records[i].seq == records[i - 1].seq + 1) &&
                             records[i].Text().ends_with(",\"_seq\":" + std::to_string(records[i].seq) + "}");
            }
            inconsistent += consistent ? 0 : 1;
        }
    });
    for (int i = 0; i < Pushes; ++i)
    {
        PushCounted(log, 1, alive);
        ++pushed;
    }
    reader.join();

    EXPECT_EQ(inconsistent.load(), 0);
    // A read, then pushes that free what was cut off and a read that drops the rest.
    ReadNothing(log);
    PushMany(log, Capacity);
    ReadNothing(log);
    EXPECT_EQ(alive.load(), 0);
}

// An event's text takes no more memory than its length, and goes when the log has dropped the
// event and no reader holds it.
TEST(EventLogTexts, AnEventsTextHasNoSpareRoomAndGoesWithItsEvent)
{
    EventLog log;
    boost::json::object large = Event("Large");
    large["data"].as_object()["Payload"] = std::string(std::size_t{1} << 20, 'p');
    log.Push(std::move(large));
    std::optional<FreeWatch> text;
    {
        const auto records = log.Since(0);
        ASSERT_EQ(records.size(), 1U);
        const std::string& made = records[0].Text();
        EXPECT_EQ(made.capacity(), made.size());
        text.emplace(made.data());
    }
    PushMany(log, Capacity);
    ReadNothing(log);

    EXPECT_TRUE(text->Freed()) << "the text outlived its event";
}
} // namespace
