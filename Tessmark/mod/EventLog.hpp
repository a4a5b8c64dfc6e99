#pragma once

#include <mod/StoredEvent.hpp>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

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
// Readers get records that share the stored events, so the lock is held only to copy handles: a
// push never waits while a reader copies or serializes events.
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

    void Push(boost::json::object event);
    std::vector<EventRecord> Since(std::uint64_t after) const;
    std::vector<EventRecord> WaitSince(std::uint64_t after, std::int64_t timeoutSeconds) const;
    boost::json::array ToJsonArray() const;
    std::uint64_t GetEpoch() const { return epoch; }

private:
    // The records newer than after; the caller holds the lock.
    std::vector<EventRecord> CopyAfter(std::uint64_t after) const;
    // Takes the lock for a push.
    void LockWithoutSleeping();
    static constexpr int SpinsBeforeSleeping = 2000;
    // Keeps a dropped event while readers still share it, and releases kept events that no reader
    // shares any more, a few per push. So the events are freed on the thread that pushes them: a
    // reader that freed them would make that thread's allocations wait for the reader's.
    void Retire(std::shared_ptr<const StoredEvent> dropped);
    static constexpr std::size_t RetiredLookedAtPerPush = 4;
    static constexpr std::size_t RetiredFreedPerPush = 2;

    // A push wakes the waiting readers unless it follows the last wake within WakeInterval; readers
    // wait in CatchUpSlice steps after a wake, so such a push reaches them within twice that.
    static constexpr Clock::duration WakeInterval = std::chrono::milliseconds(1);
    static constexpr Clock::duration CatchUpSlice = std::chrono::milliseconds(2);

    std::deque<EventRecord> records;
    std::uint64_t nextSeq{1};
    const std::uint64_t epoch;
    mutable std::mutex mutex;
    mutable std::condition_variable condition;
    Clock::time_point lastWake{}; // guarded by mutex
    std::deque<std::shared_ptr<const StoredEvent>> retired;
    std::mutex retiredMutex; // guards retired; taken by pushers only
};
