#pragma once

#include <mod/StoredEvent.hpp>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// One numbered event. Copying a record shares its event instead of copying it: the event never
// changes, and each copy keeps it alive after the log has dropped it. Records are not assignable.
// A copy of the event that is kept longer than the record needs storage of its own
// (boost::json::object(record.event, {})): an event built in memory of its own lends that memory
// to copies made without (see EventMemory).
struct EventRecord
{
    EventRecord(std::uint64_t number, std::shared_ptr<const StoredEvent> shared)
        : seq(number), event(shared->Object()), stored(std::move(shared))
    {
    }

    std::uint64_t seq;
    const boost::json::object& event; // the object that stored holds
    std::shared_ptr<const StoredEvent> stored;
};

// The newest events, numbered from 1, shared between the game thread and the server's threads.
// Readers get records that share the stored events. The lock is held only to copy the events'
// addresses: a push never waits while a reader takes its shares, copies or serializes events.
class EventLog
{
public:
    static constexpr std::size_t Capacity = 256;
    using Clock = std::chrono::steady_clock;

    // The process-wide log, created on first use. Other instances exist only in tests.
    static EventLog& GetInstance();
    EventLog();
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    // An event built in an EventDraft is stored with its memory; a plain one keeps its storage.
    void Push(EventDraft event);
    void Push(boost::json::object event) { Push(EventDraft(std::move(event))); }
    std::vector<EventRecord> Since(std::uint64_t after) const;
    std::vector<EventRecord> WaitSince(std::uint64_t after, std::int64_t timeoutSeconds) const;
    // As WaitSince(after, timeoutSeconds), but waits until deadline on the steady clock at most.
    std::vector<EventRecord> WaitSince(std::uint64_t after, Clock::time_point deadline) const;
    // Every reader waiting in WaitSince now returns at once with what it would return at its
    // deadline; readers that start waiting afterwards are not affected. For the server's threads,
    // which use it to have waiting streams look at their clients.
    void WakeReaders() const;
    boost::json::array ToJsonArray() const;
    std::uint64_t GetEpoch() const { return epoch; }

private:
    using Addresses = std::vector<const StoredEvent*>;
    // The records newer than after. Called with the lock held and copied reserved for a full log,
    // so that nothing is allocated under the lock; copies the events' addresses into copied and
    // releases the lock before it takes the shares, which touch every event's count and so would
    // keep a push waiting.
    std::vector<EventRecord> ShareAfter(std::uint64_t after, std::unique_lock<std::mutex>& lock, Addresses& copied) const;
    // Takes the lock for a push.
    void LockWithoutSleeping();
    static constexpr int SpinsBeforeSleeping = 2000;
    // A dropped event, kept until no reader can share it any more.
    struct Retired
    {
        std::uint64_t generation; // the readers' generation when it was dropped
        std::shared_ptr<const StoredEvent> event;
    };
    // Keeps a dropped event while readers may yet take a share of it, and lets go of kept events
    // that no reader can share any more, at most two per push, which outpaces the one it drops.
    // An event that a reader still holds is freed by the last reader to let go of it: freeing an
    // event calls no allocator (see EventMemory), so it does not matter which thread frees it, and
    // the game thread seldom frees events that readers have touched and long pushed out of its
    // caches. settled is the newest generation whose readers have all taken their shares.
    void Retire(Retired dropped, std::uint64_t settled);
    static constexpr std::size_t RetiredReleasedPerPush = 2;

    // A push wakes the waiting readers unless it follows the last wake within WakeInterval. Readers
    // wait in CatchUpSlice steps until CatchUpWindow after a wake (twice the interval, for the clock
    // readings' skew), so such a push reaches them within a slice.
    static constexpr Clock::duration WakeInterval = std::chrono::milliseconds(1);
    static constexpr Clock::duration CatchUpWindow = 2 * WakeInterval;
    static constexpr Clock::duration CatchUpSlice = std::chrono::microseconds(200);

    // Event n, while it is among the newest Capacity, at n % Capacity; its address beside it, in an
    // array of their own that readers copy (2 KB for a full log, read under the lock).
    std::array<std::shared_ptr<const StoredEvent>, Capacity> events;
    std::array<const StoredEvent*, Capacity> addresses{};
    std::uint64_t nextSeq{1};
    // A reader copies addresses under the lock and counts itself, in its generation's counter
    // (generations alternate between two), until it has taken its shares. A push moves on to the
    // next generation once no reader of the one before the current is left: then no reader of that
    // generation or an earlier one can still take a share of an event dropped in it.
    mutable std::array<std::atomic<std::uint32_t>, 2> takingShares{};
    std::uint64_t generation{1}; // guarded by mutex
    std::uint64_t settled{0};    // guarded by mutex
    const std::uint64_t epoch;
    mutable std::mutex mutex;
    mutable std::condition_variable condition;
    Clock::time_point lastWake{}; // guarded by mutex
    // Raised by WakeReaders: a waiting reader that sees it change returns.
    mutable std::uint64_t wakeGeneration{0}; // guarded by mutex
    std::deque<Retired> retired;
    std::mutex retiredMutex; // guards retired; taken by pushers only
};
