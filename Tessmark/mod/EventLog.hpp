#pragma once

#include <mod/ChangeSignal.hpp>
#include <mod/EventDraft.hpp>
#include <mod/EventRecord.hpp>
#include <mod/PushedEvents.hpp>
#include <mod/StoredEvent.hpp>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// The newest events, numbered from 1, between the game thread that pushes them and the server's
// threads that read them.
//
// What a push may wait for: another push only. Pushers number and link their events under a lock
// that readers never take, and a push never waits for a reader, for the readers' lock or for memory
// a reader holds. It costs a system call only when a reader sleeps in WaitSince.
//
// Numbering: every push takes the next number first. A push that cannot store its event (memory
// exhausted) loses it and throws; the number is not used again, so readers see a gap there. Apart
// from such gaps, readers see the numbers in order, without holes: pushers link in number order.
//
// What a reader gets: records (EventRecord) that share the stored events, which never change. A
// reader may keep a record, its text while it keeps the record, and copies the record makes; it
// cannot get at the event's own JSON values, so nothing it keeps depends on the event's memory.
//
// Who frees what: the readers move what was pushed, under a lock of their own, into the history of
// the newest Capacity; an event that the history drops is freed by whoever lets go of it last, the
// reader whose move dropped it or the last reader holding a record of it. While nobody reads,
// pushes free the events that no reader ever saw (see PushedEvents); the log then holds at most
// 3 * Capacity + 1 events until a reader comes. The memory of an event built in an EventDraft goes
// back to a pool for the next events, not to the allocator (see EventMemory), and its text was
// made by a reader: readers that free events do not make a push wait in the allocator.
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
    void Push(boost::json::object event);

    // The held records numbered above after, oldest first.
    std::vector<EventRecord> Since(std::uint64_t after) const;
    // As Since, once a record numbered above after is held, or WakeReaders is called, or the
    // deadline passes (each checked on the steady clock); at the deadline with none held, empty.
    std::vector<EventRecord> WaitSince(std::uint64_t after, Clock::time_point deadline) const;
    // The same with a deadline timeoutSeconds from now (now itself for zero or less).
    std::vector<EventRecord> WaitSince(std::uint64_t after, std::int64_t timeoutSeconds) const;
    // Every reader waiting in WaitSince when this is called returns at once, with what it would
    // return at its deadline; readers that begin to wait afterwards are not affected. Called by the
    // server's threads, never by a push.
    void WakeReaders() const;
    // Copies of all held events, oldest first, in the default storage.
    boost::json::array ToJsonArray() const;
    std::uint64_t GetEpoch() const { return epoch; }

    // Tests only: where a test may hold up a push or a reader, to see what that costs the others.
    // Set before the log is shared; the log calls it only when set.
    enum class StallPoint
    {
        PushInProgress, // a push has its number and has not yet linked its event
        ReaderTaking,   // a reader holds the readers' lock and has taken the pushed events, not yet walked them
    };
    void SetStallForTests(std::function<void(StallPoint)> stall) { stallForTests = std::move(stall); }

private:
    template <class MakeDraft>
    void Append(MakeDraft makeDraft);
    void Stall(StallPoint point) const;

    // With the readers' lock held.
    void TakePushed() const;
    bool HoldsAfter(std::uint64_t after) const;
    std::vector<EventRecord> RecordsAfter(std::uint64_t after) const;
    const std::shared_ptr<const StoredEvent>& Held(std::size_t age) const; // 0: the oldest

    // Each group on cache lines of its own, so that what one side writes does not slow the other
    // side's work on its own lines: a push touches one line that readers write, the second group.
    static constexpr std::size_t CacheLine = 64;

    const std::uint64_t epoch;
    std::function<void(StallPoint)> stallForTests;

    // The pushers' own.
    alignas(CacheLine) std::mutex pushing; // guards nextSeq; never taken by a reader
    std::uint64_t nextSeq{1};

    // What both sides use: the pushed events, linked by pushers and taken by readers; and the count
    // that every push and WakeReaders raise and WaitSince sleeps on.
    alignas(CacheLine) mutable PushedEvents pushed;
    mutable ChangeSignal changes;
    mutable std::atomic<std::uint32_t> wakes{0}; // WakeReaders calls so far

    // The readers' own, under reading: the newest Capacity events, in a ring, oldest at
    // historyStart. The readers' lock is never taken by a push.
    alignas(CacheLine) mutable std::mutex reading;
    mutable std::size_t historyStart{0};
    mutable std::size_t historySize{0};
    mutable std::array<std::shared_ptr<const StoredEvent>, Capacity> history;
};
