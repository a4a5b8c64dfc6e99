/*
 * Tests of the event log's main behaviour: numbering pushed events from 1 with "_seq" added last,
 * the window of held records that Since and ToJsonArray return, and WaitSince in its timeout and
 * deadline forms, including WakeReaders. Window tests share one log filled once with 300 pushes.
 * The concurrency tests run pushers against waiting and polling readers, keep what readers were
 * handed, and check later that it never changed. The last tests hold a push up midway or pin every
 * thread to one CPU, and check that each push still reaches a waiting reader and that no reader
 * sees a damaged event.
 */
#include "LogEvents.hpp"

#include <mod/EventDraft.hpp>
#include <mod/EventLog.hpp>

#include <Portability.hpp>

#include <boost/json/serialize.hpp>

#include <gtest/gtest.h>

#ifdef __linux__
#include <sched.h>
#endif

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
// The largest timeout: a wait given it can end only when a newer record arrives, so a test that
// gets a result shows the push woke it.
constexpr std::int64_t LongestTimeout = std::numeric_limits<std::int64_t>::max();

// Inclusive at both ends: Range(45, 300) gives the 256 numbers 45 to 300, and Range(301, 300)
// gives an empty list, which the window cases that expect nothing rely on.
std::vector<std::uint64_t> Range(std::uint64_t first, std::uint64_t last)
{
    std::vector<std::uint64_t> seqs;
    for (std::uint64_t seq = first; seq <= last; ++seq)
    {
        seqs.push_back(seq);
    }
    return seqs;
}

// Events from the test helper carry three members, so a size of four shows the log adds exactly
// one; the key at end() - 1 pins "_seq" as the last member, and the hook check relies on PushMany
// naming the nth push "Hook" followed by n.
TEST(EventLog, NumbersEventsFromOneAndAppendsSeqAsLastMember)
{
    EventLog log;
    PushMany(log, 3);

    const auto records = log.Since(0);
    ASSERT_EQ(Seqs(records), Range(1, 3));
    for (const auto& record : records)
    {
        const boost::json::object event = record.Copy();
        ASSERT_EQ(event.size(), 4U);
        EXPECT_EQ((event.end() - 1)->key(), "_seq");
        EXPECT_EQ(event.at("_seq").as_uint64(), record.seq);
        EXPECT_EQ(event.at("hook").as_string(), "Hook" + std::to_string(record.seq));
    }
}

TEST(EventLog, EmptyLogHasNothingToRead)
{
    const EventLog log;
    EXPECT_TRUE(log.Since(0).empty());
    EXPECT_TRUE(log.ToJsonArray().empty());
    // A zero timeout must return at once, so an empty log gives an empty result without blocking.
    EXPECT_TRUE(log.WaitSince(0, 0).empty());
}

TEST(EventLog, EpochIsTheCreationTime)
{
    // The log is built between two clock readings in whole seconds, so its epoch must fall between
    // them even when a second boundary passes.
    const auto before = static_cast<std::uint64_t>(Portable::UnixTimeSeconds());
    const EventLog log;
    const auto after = static_cast<std::uint64_t>(Portable::UnixTimeSeconds());
    EXPECT_GE(log.GetEpoch(), before);
    EXPECT_LE(log.GetEpoch(), after);
}

TEST(EventLog, GetInstanceAlwaysReturnsTheSameLog)
{
    EventLog* fromOtherThread = nullptr;
    // The address taken on another thread must match this thread's, so both threads get one shared
    // instance.
    std::thread([&] { fromOtherThread = &EventLog::GetInstance(); }).join();
    EXPECT_EQ(&EventLog::GetInstance(), fromOtherThread);
}

// After 300 pushes the log holds the newest 256: 45 to 300.
struct FilledLog
{
    EventLog log;
    FilledLog() { PushMany(log, 300); }
};

const EventLog& LogAfter300Pushes()
{
    // Built on the first call and shared by every window case and the ToJsonArray test; it is
    // const, so no test can change what the others read.
    static const FilledLog filled;
    return filled.log;
}

struct WindowCase
{
    std::uint64_t after;
    std::uint64_t firstExpected; // up to 300; 301 expects nothing
};

// Lets gtest name each window case by its number instead of printing raw bytes.
void PrintTo(const WindowCase& param, std::ostream* out)
{
    *out << "after " << param.after;
}

class EventLogWindow : public testing::TestWithParam<WindowCase>
{
};

TEST_P(EventLogWindow, SinceReturnsTheHeldRecordsAfterTheNumber)
{
    const auto& [after, firstExpected] = GetParam();
    const auto records = LogAfter300Pushes().Since(after);
    // With firstExpected 301, Range yields nothing, so the cases after 300 and after LargestSeq
    // expect an empty result.
    EXPECT_EQ(Seqs(records), Range(firstExpected, 300));
    for (const auto& record : records)
    {
        EXPECT_EQ(record.Copy().at("_seq").as_uint64(), record.seq);
    }
}

// Numbers 1 to 44 were dropped, so reading after 0 or after 44 both start at 45; after 45 starts
// at 46, and after 300 or LargestSeq nothing newer is held.
INSTANTIATE_TEST_SUITE_P(After300Pushes, EventLogWindow,
                         testing::Values(WindowCase{0, 45}, WindowCase{44, 45}, WindowCase{45, 46},
                                         WindowCase{299, 300}, WindowCase{300, 301}, WindowCase{LargestSeq, 301}));

TEST(EventLog, ToJsonArrayHoldsTheNewest256OldestFirst)
{
    const auto events = LogAfter300Pushes().ToJsonArray();
    ASSERT_EQ(events.size(), EventLog::Capacity);
    for (std::size_t i = 0; i < events.size(); ++i)
    {
        // Oldest first, so index i holds number 45 + i, and the last of the 256 is 300.
        EXPECT_EQ(events[i].as_object().at("_seq").as_uint64(), 45 + i);
    }
}

TEST(EventLogWait, ReturnsAtOnceWhenANewerRecordIsHeld)
{
    EventLog log;
    PushMany(log, 3);
    // A wait that did not return at once would never end.
    EXPECT_EQ(Seqs(log.WaitSince(1, LongestTimeout)), Range(2, 3));
}

class EventLogNoWait : public testing::TestWithParam<std::int64_t>
{
};

// Each non-positive timeout must mean no wait at all, whether the log is empty, holds newer
// records, or holds none newer than the number asked.
TEST_P(EventLogNoWait, ReturnsAtOnceWithWhatIsHeld)
{
    EventLog log;
    EXPECT_TRUE(log.WaitSince(0, GetParam()).empty());
    PushMany(log, 2);
    EXPECT_EQ(Seqs(log.WaitSince(0, GetParam())), Range(1, 2));
    EXPECT_TRUE(log.WaitSince(2, GetParam()).empty());
}

// The smallest int64 checks that even the most negative timeout is treated as no wait.
INSTANTIATE_TEST_SUITE_P(Timeouts, EventLogNoWait, testing::Values(0, -5, std::numeric_limits<std::int64_t>::min()));

TEST(EventLogWait, WaiterIsWokenByAPush)
{
    EventLog log;
    std::vector<EventRecord> received;
    std::thread waiter([&] { received = log.WaitSince(0, LongestTimeout); });
    // Give the waiter time to block first; the result is the same if it has not.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    log.Push(Event("Woken"));
    waiter.join();

    // Waiting after 0 on an empty log must return exactly the one pushed record, number 1.
    ASSERT_EQ(Seqs(received), Range(1, 1));
    EXPECT_EQ(received[0].Copy().at("hook").as_string(), "Woken");
}

// The push of number 2 must release only the waiter after 1; the waiter after 2 must stay until
// number 3, since with the longest timeout an early empty or stale return would fail its check.
TEST(EventLogWait, OnePushServesWaitersForDifferentNumbers)
{
    EventLog log;
    PushMany(log, 1);
    std::vector<EventRecord> first;
    std::vector<EventRecord> second;
    std::thread firstWaiter([&] { first = log.WaitSince(1, LongestTimeout); });
    std::thread secondWaiter([&] { second = log.WaitSince(2, LongestTimeout); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

    log.Push(Event("Second"));
    firstWaiter.join();
    EXPECT_EQ(Seqs(first), Range(2, 2));

    log.Push(Event("Third"));
    secondWaiter.join();
    EXPECT_EQ(Seqs(second), Range(3, 3));
}

struct Unanswered
{
    const char* name;
    std::uint64_t after;
    int pushes;
};

void PrintTo(const Unanswered& param, std::ostream* out)
{
    *out << param.name;
}

class EventLogDeadline : public testing::TestWithParam<Unanswered>
{
};

// One-second timeout: an empty result must come only after the full second, whether nothing was
// pushed, all held records are older, or the number is the largest.
TEST_P(EventLogDeadline, WaitsUntilTheDeadlineAndReturnsNothing)
{
    EventLog log;
    PushMany(log, GetParam().pushes);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(log.WaitSince(GetParam().after, 1).empty());
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

INSTANTIATE_TEST_SUITE_P(Cases, EventLogDeadline,
                         testing::Values(Unanswered{"NothingPushed", 0, 0}, Unanswered{"AllOlder", 5, 5},
                                         Unanswered{"LargestNumber", LargestSeq, 5}),
                         [](const testing::TestParamInfo<Unanswered>& param) { return std::string(param.param.name); });

// The deadline form: records held after `after` at once, else nothing once the steady clock has
// reached the deadline.
struct DeadlineCase
{
    const char* name;
    int pushes;
    std::uint64_t after;
    std::chrono::milliseconds fromNow; // the deadline; Forever for the clock's end
    std::vector<std::uint64_t> expected;
};

// A sentinel the test turns into time_point::max instead of adding it to the start, because the
// start plus the largest millisecond count would not fit in the clock's type.
constexpr std::chrono::milliseconds Forever = std::chrono::milliseconds::max();

void PrintTo(const DeadlineCase& param, std::ostream* out)
{
    *out << param.name;
}

class EventLogDeadlineForm : public testing::TestWithParam<DeadlineCase>
{
};

TEST_P(EventLogDeadlineForm, ReturnsWhatIsHeldOrNothingAtTheDeadline)
{
    const DeadlineCase& row = GetParam();
    EventLog log;
    PushMany(log, row.pushes);
    const auto start = EventLog::Clock::now();
    const auto deadline = row.fromNow == Forever ? EventLog::Clock::time_point::max() : start + row.fromNow;
    EXPECT_EQ(Seqs(log.WaitSince(row.after, deadline)), row.expected);
    // Only cases that expect nothing with a deadline still ahead must have waited for it; a
    // deadline already passed needs no check.
    if (row.expected.empty() && row.fromNow > std::chrono::milliseconds::zero())
    {
        EXPECT_GE(EventLog::Clock::now(), deadline);
    }
}

// After 3 pushes with the deadline passed, reading after 0 still returns 1 to 3 at once, while
// reading after 3 returns nothing; the 300 ms cases must wait it out.
INSTANTIATE_TEST_SUITE_P(
    Cases, EventLogDeadlineForm,
    testing::Values(DeadlineCase{"NewerHeldWaitsForNothing", 3, 1, Forever, Range(2, 3)},
                    DeadlineCase{"PassedDeadlineGivesWhatIsHeld", 3, 0, std::chrono::milliseconds(-1000), Range(1, 3)},
                    DeadlineCase{"PassedDeadlineWithNothingNewer", 3, 3, std::chrono::milliseconds(-1000), {}},
                    DeadlineCase{"NothingNewerUntilTheDeadline", 2, 2, std::chrono::milliseconds(300), {}},
                    DeadlineCase{"LargestNumberUntilTheDeadline", 2, LargestSeq, std::chrono::milliseconds(300), {}}),
    [](const testing::TestParamInfo<DeadlineCase>& param) { return std::string(param.param.name); });

TEST(EventLogWake, WaitingReadersReturnAtOnceWithNothing)
{
    EventLog log;
    PushMany(log, 2);
    // Far deadlines: a reader that is not woken fails the bound below long before it returns.
    const auto deadline = EventLog::Clock::now() + std::chrono::seconds(120);
    std::atomic<int> returned{0};
    std::vector<std::vector<EventRecord>> results(2);
    std::thread newest([&] {
        results[0] = log.WaitSince(2, deadline);
        ++returned;
    });
    std::thread largest([&] {
        results[1] = log.WaitSince(LargestSeq, deadline);
        ++returned;
    });
    // A wake before a reader has begun to wait leaves it waiting, so the wake is repeated.
    const auto bound = EventLog::Clock::now() + std::chrono::seconds(30);
    while (returned < 2 && EventLog::Clock::now() < bound)
    {
        log.WakeReaders();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Both threads counted their return before the bound, so each wait ended through a wake and
    // not at its 120 s deadline.
    const bool woken = returned == 2;
    EXPECT_TRUE(woken) << "a waiting reader was not woken";
    if (!woken)
    {
        PushMany(log, 1); // lets the first go; the other still ends at its deadline
    }
    newest.join();
    largest.join();
    if (woken)
    {
        // A woken reader gets nothing, even though reading after 2 would match a later push.
        EXPECT_TRUE(results[0].empty());
        EXPECT_TRUE(results[1].empty());
    }
}

// A wake that came before a wait began must not cut that wait short: reading after 2 with a 300 ms
// deadline returns empty only once the deadline has passed.
TEST(EventLogWake, ReadersThatBeginToWaitAfterAWakeWaitTheirTime)
{
    EventLog log;
    PushMany(log, 2);
    log.WakeReaders();
    const auto deadline = EventLog::Clock::now() + std::chrono::milliseconds(300);
    EXPECT_TRUE(log.WaitSince(2, deadline).empty());
    EXPECT_GE(EventLog::Clock::now(), deadline);

    // And a push still reaches a reader that waits after the wake.
    std::vector<EventRecord> received;
    std::thread reader([&] { received = log.WaitSince(2, EventLog::Clock::now() + std::chrono::seconds(120)); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    PushMany(log, 1);
    reader.join();
    EXPECT_EQ(Seqs(received), Range(3, 3));
}

// Every snapshot must be a run of consecutive numbers, each equal to its event's "_seq".
bool IsConsistent(const std::vector<EventRecord>& records)
{
    for (std::size_t i = 0; i < records.size(); ++i)
    {
        if (records[i].Copy().at("_seq").as_uint64() != records[i].seq ||
            (i > 0 && records[i].seq != records[i - 1].seq + 1))
        {
            return false;
        }
    }
    // An empty list is consistent, and no snapshot may hold more than the log's capacity.
    return records.size() <= EventLog::Capacity;
}

// Checks only that "_seq" values are consecutive and that the count fits the capacity; the first
// element's number is free.
bool IsConsistent(const boost::json::array& events)
{
    for (std::size_t i = 1; i < events.size(); ++i)
    {
        if (events[i].as_object().at("_seq").as_uint64() != events[i - 1].as_object().at("_seq").as_uint64() + 1)
        {
            return false;
        }
    }
    return events.size() <= EventLog::Capacity;
}

// Four pushers add 2000 events in all while a waiting reader follows every new number and a poller
// checks whole snapshots; the final log must hold exactly the newest 256, 1745 to 2000.
TEST(EventLogConcurrency, PushersAndReadersSeeAConsistentLog)
{
    constexpr int Pushers = 4;
    constexpr int PushesEach = 500;
    constexpr std::uint64_t Total = Pushers * PushesEach;
    EventLog log;
    std::atomic<int> inconsistent{0};

    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        std::uint64_t seen = 0;
        while (seen < Total)
        {
            const auto records = log.WaitSince(seen, 30);
            // Each result must start after the number waited on, or the wait handed back something
            // already seen.
            if (!IsConsistent(records) || (!records.empty() && records.front().seq <= seen))
            {
                ++inconsistent;
            }
            if (!records.empty())
            {
                seen = records.back().seq;
            }
        }
    });
    threads.emplace_back([&] {
        // Since(Total - 1) is non-empty only once number 2000 is held, so the poller runs until
        // the last push lands.
        while (log.Since(Total - 1).empty())
        {
            if (!IsConsistent(log.Since(0)) || !IsConsistent(log.ToJsonArray()) || log.GetEpoch() == 0)
            {
                ++inconsistent;
            }
        }
    });
    for (int p = 0; p < Pushers; ++p)
    {
        threads.emplace_back([&log] { PushMany(log, PushesEach); });
    }
    for (auto& thread : threads)
    {
        thread.join();
    }

    EXPECT_EQ(inconsistent.load(), 0);
    EXPECT_EQ(Seqs(log.Since(0)), Range(Total - EventLog::Capacity + 1, Total));
}
// What a reader was handed, with the text each event had then.
struct HandedOut
{
    std::vector<EventRecord> records;
    std::vector<std::string> texts;
};

// The texts are serialized now, at hand-out time, so Unchanged can later catch any change made
// while pushes went on.
HandedOut Hold(std::vector<EventRecord> records)
{
    HandedOut held{std::move(records), {}};
    for (const auto& record : held.records)
    {
        // Serializing from Copy freezes the event as it was when the reader got it.
        held.texts.push_back(boost::json::serialize(record.Copy()));
    }
    return held;
}

// The event, its shared text and its number are still what the reader was handed.
bool Unchanged(const HandedOut& held)
{
    for (std::size_t i = 0; i < held.records.size(); ++i)
    {
        const EventRecord& record = held.records[i];
        // Text() must equal the serialized copy, and both must equal the text taken at hand-out,
        // so neither the event nor its shared text changed.
        if (boost::json::serialize(record.Copy()) != held.texts[i] || record.Text() != held.texts[i] ||
            record.Copy().at("_seq").as_uint64() != record.seq)
        {
            return false;
        }
    }
    return true;
}

// An event whose payload differs with its pusher and its number, so that a reused or changed
// event shows in its text.
boost::json::object PayloadEvent(int pusher, int n)
{
    // n % 5 cargo entries, each with an id unique to pusher and number: pusher 1, n 7 gives two
    // cargos, 100070 and 100071.
    boost::json::array cargos;
    for (int i = 0; i < n % 5; ++i)
    {
        cargos.push_back(boost::json::object{{"Net_DeliveryId", pusher * 100000 + n * 10 + i}});
    }
    return boost::json::object{
        {"hook", "Pusher" + std::to_string(pusher)}, {"timestamp", n}, {"data", boost::json::object{{"Cargos", cargos}}}};
}

// Events pushed as plain objects, and built in memory of their own as the capture callback builds them.
enum class Built
{
    Plain,
    InMemoryOfTheirOwn,
};

std::ostream& operator<<(std::ostream& out, Built built)
{
    return out << (built == Built::Plain ? "Plain" : "InMemoryOfTheirOwn");
}

// Plain events go straight to Push; the other kind is copied into an EventDraft and the draft
// itself is pushed.
void PushBuilt(EventLog& log, Built built, boost::json::object event)
{
    if (built == Built::Plain)
    {
        log.Push(std::move(event));
        return;
    }
    // The draft is sized one past the event's member count before the event is copied in.
    EventDraft draft(event.size() + 1);
    draft.Event() = event;
    log.Push(std::move(draft));
}

class EventLogSharing : public ::testing::TestWithParam<Built>
{
};

INSTANTIATE_TEST_SUITE_P(EventLogConcurrency, EventLogSharing, ::testing::Values(Built::Plain, Built::InMemoryOfTheirOwn),
                         ::testing::PrintToStringParamName());

TEST_P(EventLogSharing, ReadersKeepWhatTheyWereHandedWhilePushesGoOn)
{
    constexpr int Pushers = 2;
    constexpr int PushesEach = 1000;
    // Caps the results each reader keeps, so memory stays bounded over the 2000 pushes.
    constexpr std::size_t Kept = 32; // handed-out results kept per reader
    EventLog log;
    PushMany(log, 10);
    // All of these are dropped from the log long before the end.
    const HandedOut early = Hold(log.Since(0));
    // 10 + 2 * 1000 = 2010, the number of the last push.
    constexpr std::uint64_t Total = 10 + Pushers * PushesEach;

    std::vector<std::vector<HandedOut>> streamsHeld(2);
    std::atomic<int> misnumbered{0};
    std::vector<HandedOut> pollerHeld;
    std::vector<std::pair<boost::json::array, std::string>> arraysHeld;
    std::vector<std::thread> threads;
    // Two streams wake on every push and take the new events' shared texts at the same time.
    for (auto& held : streamsHeld)
    {
        threads.emplace_back([&log, &held, &misnumbered] {
            // Streams begin after the 10 already pushed, so they see only the concurrent pushes.
            std::uint64_t seen = 10;
            while (seen < Total)
            {
                auto records = log.WaitSince(seen, 30);
                if (records.empty())
                {
                    continue;
                }
                seen = records.back().seq;
                for (const auto& record : records)
                {
                    // A shared text that did not end with its own number would show an event read
                    // while another push was writing it.
                    if (!record.Text().ends_with(",\"_seq\":" + std::to_string(record.seq) + "}"))
                    {
                        ++misnumbered;
                    }
                }
                if (held.size() < Kept)
                {
                    held.push_back(Hold(std::move(records)));
                }
            }
        });
    }
    // A poller takes the whole log, as records and as a JSON array.
    threads.emplace_back([&] {
        while (log.Since(Total - 1).empty())
        {
            if (pollerHeld.size() < Kept)
            {
                pollerHeld.push_back(Hold(log.Since(0)));
                boost::json::array events = log.ToJsonArray();
                std::string text = boost::json::serialize(events);
                // The array is serialized as soon as it is taken; comparing again after the pushes
                // shows the array shares nothing the pushes change.
                arraysHeld.emplace_back(std::move(events), std::move(text));
            }
        }
    });
    for (int p = 0; p < Pushers; ++p)
    {
        threads.emplace_back([&log, p, built = GetParam()] {
            for (int n = 0; n < PushesEach; ++n)
            {
                PushBuilt(log, built, PayloadEvent(p, n));
            }
        });
    }
    for (auto& thread : threads)
    {
        thread.join();
    }

    // 2010 - 256 + 1 = 1755, so the early records and most held results were dropped from the log
    // before these checks.
    ASSERT_EQ(log.Since(0).front().seq, Total - EventLog::Capacity + 1);
    EXPECT_EQ(misnumbered.load(), 0);
    EXPECT_EQ(early.records.size(), 10U);
    EXPECT_TRUE(Unchanged(early));
    for (const auto& held : streamsHeld)
    {
        ASSERT_FALSE(held.empty());
        for (const HandedOut& result : held)
        {
            EXPECT_TRUE(Unchanged(result));
        }
    }
    for (const HandedOut& result : pollerHeld)
    {
        EXPECT_TRUE(Unchanged(result));
    }
    for (const auto& [events, text] : arraysHeld)
    {
        EXPECT_EQ(boost::json::serialize(events), text);
    }
}
} // namespace

// Pairs of pushes, each pair once the reader has the one before, so that the second of a pair comes
// while the reader waits; held up midway (between taking its number and linking its event) or not,
// each must reach the reader within milliseconds, not at its timeout.
class EventLogBackToBack : public testing::TestWithParam<bool>
{
};

TEST_P(EventLogBackToBack, EveryPushReachesAWaitingReader)
{
    using namespace std::chrono_literals;
    constexpr std::uint64_t Pairs = 100;
    // The wait timeout is 5 s; a wait lasting 1 s or more counts as a push that reached the reader
    // only at its timeout.
    constexpr auto Late = 1s; // the timeout is 5 s; a sound wake takes ms
    const bool holdUpSecond = GetParam();
    EventLog log;
    std::atomic<bool> holdUp{false};
    // When holdUp is set, each push sleeps 3 ms at the point where it has taken its number but not
    // yet linked its event.
    log.SetStallForTests([&holdUp](EventLog::StallPoint point) {
        if (point == EventLog::StallPoint::PushInProgress && holdUp)
        {
            std::this_thread::sleep_for(3ms);
        }
    });
    std::vector<std::uint64_t> received;
    std::atomic<std::uint64_t> newest{0};
    std::atomic<int> lateWaits{0};
    std::thread reader([&] {
        // Ends once number 200, the last of 100 pairs, has arrived.
        while (newest < 2 * Pairs)
        {
            const auto started = std::chrono::steady_clock::now();
            const auto records = log.WaitSince(newest, 5);
            lateWaits += std::chrono::steady_clock::now() - started >= Late ? 1 : 0;
            for (const auto& record : records)
            {
                received.push_back(record.seq);
            }
            if (!records.empty())
            {
                newest = records.back().seq;
            }
        }
    });
    // Stops early after any late wait, so one missed wake does not cost 5 s for each of the pairs
    // left.
    for (std::uint64_t pair = 0; pair < Pairs && lateWaits == 0; ++pair)
    {
        // Each pair starts only once the reader has both events of the one before, so the second
        // push of a pair arrives while the reader is waiting.
        while (newest < 2 * pair)
        {
            std::this_thread::yield();
        }
        log.Push(Event("First"));
        // Only the second push of a pair is held up, and only in the HeldUpMidway case.
        holdUp = holdUpSecond;
        log.Push(Event("Second"));
        holdUp = false;
    }
    if (lateWaits > 0)
    {
        // Lets the reader finish at once.
        PushMany(log, static_cast<int>(2 * Pairs));
    }
    reader.join();

    EXPECT_EQ(lateWaits, 0) << "a push reached the reader only at its timeout";
    if (lateWaits == 0)
    {
        // With no late wait, every number from 1 to 200 must arrive exactly once, in order.
        EXPECT_EQ(received, Range(1, 2 * Pairs));
    }
}

INSTANTIATE_TEST_SUITE_P(SecondPush, EventLogBackToBack, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& param) { return param.param ? "HeldUpMidway" : "Straight"; });

// The reader and the pushes share one CPU, so the reader is often paused while it takes what was
// pushed or reads the records it got, while pushes drop every event it holds: each must stay
// intact (the sanitizers and the checks below see one that does not).
TEST(EventLogConcurrency, AReaderPausedMidReadByPushesOnItsCpuSeesIntactEvents)
{
#ifdef __linux__
    // On Linux the test thread is pinned to the first CPU it may use; the reader made later
    // inherits the mask, so reader and pushes share one CPU and preempt each other.
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof(before), &before), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (std::size_t cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    {
        if (CPU_ISSET(cpu, &before))
        {
            CPU_SET(cpu, &one);
            break;
        }
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
#endif
    constexpr int Reads = 2000;
    EventLog log;
    // A full log from the start, so that every push drops an event the reader may still hold.
    PushMany(log, static_cast<int>(EventLog::Capacity));
    std::atomic<bool> reading{true};
    std::atomic<int> damaged{0};
    std::thread reader([&] {
        for (int read = 0; read < Reads; ++read)
        {
            for (const auto& record : log.Since(0))
            {
                // Every text must end with its own "_seq" member, or the reader saw an event that
                // a push had changed or freed.
                damaged += record.Text().ends_with(",\"_seq\":" + std::to_string(record.seq) + "}") ? 0 : 1;
            }
        }
        reading = false;
    });
    int pushed = 0;
    while (reading)
    {
        log.Push(Event("Pushed" + std::to_string(++pushed)));
    }
    reader.join();
#ifdef __linux__
    // Restores the original CPU mask for the tests that follow.
    sched_setaffinity(0, sizeof(before), &before);
#endif

    EXPECT_EQ(damaged.load(), 0);
    // More pushes than reads shows the pushes overtook the reader, so events it held were dropped
    // during its reads.
    EXPECT_GT(pushed, Reads) << "the pushes did not overtake the reader";
}
