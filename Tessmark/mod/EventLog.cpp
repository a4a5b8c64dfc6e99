#include <mod/EventLog.hpp>

#include <Portability.hpp>

#include <chrono>
#include <cstddef>
#include <utility>

#if defined(__x86_64__) || defined(_M_X64)
#include <immintrin.h>
#endif

namespace
{
using Clock = EventLog::Clock;

// Now plus the timeout, saturating at the clock's end; a timeout of zero or less is now.
Clock::time_point DeadlineAfter(std::int64_t timeoutSeconds)
{
    const auto now = Clock::now();
    if (timeoutSeconds <= 0)
    {
        return now;
    }
    const auto room = std::chrono::duration_cast<std::chrono::seconds>(Clock::time_point::max() - now);
    if (timeoutSeconds >= room.count())
    {
        return Clock::time_point::max();
    }
    return now + std::chrono::seconds(timeoutSeconds);
}
// Tells the CPU that this thread is spinning, so that it spends less while it waits.
void RelaxWhileSpinning()
{
#if defined(__x86_64__) || defined(_M_X64)
    _mm_pause();
#endif
}
} // namespace

EventLog& EventLog::GetInstance()
{
    static EventLog instance;
    return instance;
}

EventLog::EventLog() : epoch(static_cast<std::uint64_t>(Portable::UnixTimeSeconds()))
{
}

void EventLog::Push(boost::json::object event)
{
    // Room for "_seq" is made before the lock, so that numbering the event allocates nothing.
    event.reserve(event.size() + 1);
    std::shared_ptr<const StoredEvent> dropped;
    bool wake = false;
    {
        const auto now = Clock::now();
        LockWithoutSleeping();
        const std::lock_guard lock(mutex, std::adopt_lock);
        const std::uint64_t seq = nextSeq++;
        records.emplace_back(seq, std::make_shared<const StoredEvent>(std::move(event), seq));
        while (records.size() > Capacity)
        {
            dropped = std::move(records.front().stored);
            records.pop_front();
        }
        // Waking a waiting reader costs a system call; pushes that follow a wake closely leave it
        // to the readers, which then wait in short slices (see WaitSince).
        wake = now - lastWake >= WakeInterval;
        if (wake)
        {
            lastWake = now;
        }
    }
    if (wake)
    {
        condition.notify_all();
    }
    Retire(std::move(dropped));
}

void EventLog::LockWithoutSleeping()
{
    // Readers hold the lock only to copy handles, so the game thread would sleep far longer than
    // it waits: it spins first, and sleeps only when a reader holds the lock for long.
    for (int tries = 0; tries < SpinsBeforeSleeping; ++tries)
    {
        if (mutex.try_lock())
        {
            return;
        }
        RelaxWhileSpinning();
    }
    mutex.lock();
}

void EventLog::Retire(std::shared_ptr<const StoredEvent> dropped)
{
    const std::lock_guard lock(retiredMutex);
    if (dropped)
    {
        retired.push_back(std::move(dropped));
    }
    // A reader that lets go of a whole log at once must not make one push free every event: each
    // push looks at a few kept events and frees at most two, which outpaces the one it drops. A
    // retired event is no longer in the log, so when its count is 1 no reader can share it again.
    std::size_t freed = 0;
    for (std::size_t looked = 0; looked < RetiredLookedAtPerPush && freed < RetiredFreedPerPush && !retired.empty(); ++looked)
    {
        std::shared_ptr<const StoredEvent> event = std::move(retired.front());
        retired.pop_front();
        if (event.use_count() == 1)
        {
            ++freed;
        }
        else
        {
            retired.push_back(std::move(event));
        }
    }
}

std::vector<EventRecord> EventLog::Since(std::uint64_t after) const
{
    const std::lock_guard lock(mutex);
    return CopyAfter(after);
}

std::vector<EventRecord> EventLog::WaitSince(std::uint64_t after, std::int64_t timeoutSeconds) const
{
    std::unique_lock lock(mutex);
    const auto deadline = DeadlineAfter(timeoutSeconds);
    // nextSeq is at least 1, so the newest number never wraps, whatever after is.
    while (nextSeq - 1 <= after)
    {
        const auto now = Clock::now();
        if (now >= deadline)
        {
            return {};
        }
        // Within a catch-up slice of the last wake, a push may have left the wake to the readers.
        const bool catchingUp = now - lastWake < CatchUpSlice;
        condition.wait_until(lock, catchingUp && deadline - now > CatchUpSlice ? now + CatchUpSlice : deadline);
    }
    return CopyAfter(after);
}

boost::json::array EventLog::ToJsonArray() const
{
    const std::vector<EventRecord> held = Since(0);
    boost::json::array events;
    events.reserve(held.size());
    for (const EventRecord& record : held)
    {
        events.push_back(record.event);
    }
    return events;
}

std::vector<EventRecord> EventLog::CopyAfter(std::uint64_t after) const
{
    // The numbers rise by one from the front, so the first newer record is found without a search.
    // The copies share the events: the lock covers no copy of an event.
    if (records.empty() || after >= records.back().seq)
    {
        return {};
    }
    const std::uint64_t oldest = records.front().seq;
    const std::uint64_t skipped = after < oldest ? 0 : after - oldest + 1;
    return {records.begin() + static_cast<std::ptrdiff_t>(skipped), records.end()};
}
