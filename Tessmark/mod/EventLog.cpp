#include <mod/EventLog.hpp>

#include <Portability.hpp>

#include <atomic>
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

void EventLog::Push(EventDraft event)
{
    // Room for "_seq" is made before the lock, so that numbering the event does not grow its table there.
    event.Event().reserve(event.Event().size() + 1);
    Retired dropped{};
    std::uint64_t settledGeneration = 0;
    bool wake = false;
    {
        const auto now = Clock::now();
        LockWithoutSleeping();
        const std::lock_guard lock(mutex, std::adopt_lock);
        // Numbered only once stored: an event that fails to be stored takes no number.
        const std::uint64_t seq = nextSeq;
        std::shared_ptr<const StoredEvent> stored = StoredEvent::Store(std::move(event), seq);
        std::shared_ptr<const StoredEvent>& slot = events[seq % Capacity];
        dropped = {generation, std::move(slot)}; // nothing while the log fills
        slot = std::move(stored);
        addresses[seq % Capacity] = slot.get();
        ++nextSeq;
        // Readers of the generation before the current one entered before the last move on, so
        // no new one can join them: once none is left, that generation is settled.
        if (takingShares[(generation - 1) % 2].load(std::memory_order_acquire) == 0)
        {
            settled = generation - 1;
            ++generation;
        }
        settledGeneration = settled;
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
    Retire(std::move(dropped), settledGeneration);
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

void EventLog::Retire(Retired dropped, std::uint64_t settledGeneration)
{
    const std::lock_guard lock(retiredMutex);
    if (dropped.event)
    {
        retired.push_back(std::move(dropped));
    }
    // Kept in the order they were dropped, so their generations rise from the front.
    for (std::size_t released = 0; released < RetiredReleasedPerPush && !retired.empty() && retired.front().generation <= settledGeneration; ++released)
    {
        retired.pop_front();
    }
}

std::vector<EventRecord> EventLog::Since(std::uint64_t after) const
{
    Addresses copied;
    copied.reserve(Capacity);
    std::unique_lock lock(mutex);
    return ShareAfter(after, lock, copied);
}

std::vector<EventRecord> EventLog::WaitSince(std::uint64_t after, std::int64_t timeoutSeconds) const
{
    return WaitSince(after, DeadlineAfter(timeoutSeconds));
}

std::vector<EventRecord> EventLog::WaitSince(std::uint64_t after, Clock::time_point deadline) const
{
    Addresses copied;
    copied.reserve(Capacity);
    std::unique_lock lock(mutex);
    const std::uint64_t wakeSeen = wakeGeneration;
    // nextSeq is at least 1, so the newest number never wraps, whatever after is.
    while (nextSeq - 1 <= after)
    {
        const auto now = Clock::now();
        if (now >= deadline || wakeGeneration != wakeSeen)
        {
            return {};
        }
        // Within the catch-up window of the last wake, a push may have left the wake to the readers.
        const bool catchingUp = now - lastWake < CatchUpWindow;
        condition.wait_until(lock, catchingUp && deadline - now > CatchUpSlice ? now + CatchUpSlice : deadline);
    }
    return ShareAfter(after, lock, copied);
}

void EventLog::WakeReaders() const
{
    {
        const std::lock_guard lock(mutex);
        ++wakeGeneration;
    }
    condition.notify_all();
}

boost::json::array EventLog::ToJsonArray() const
{
    const std::vector<EventRecord> held = Since(0);
    boost::json::array copies;
    copies.reserve(held.size());
    for (const EventRecord& record : held)
    {
        copies.emplace_back(record.event); // a copy in the array's storage
    }
    return copies;
}

std::vector<EventRecord> EventLog::ShareAfter(std::uint64_t after, std::unique_lock<std::mutex>& lock, Addresses& copied) const
{
    const std::uint64_t newest = nextSeq - 1;
    if (after >= newest)
    {
        return {};
    }
    const std::uint64_t oldest = newest < Capacity ? 1 : newest - Capacity + 1;
    const std::uint64_t first = after < oldest ? oldest : after + 1;
    for (std::uint64_t seq = first; seq <= newest; ++seq)
    {
        copied.push_back(addresses[seq % Capacity]);
    }
    std::atomic<std::uint32_t>& counted = takingShares[generation % 2];
    counted.fetch_add(1, std::memory_order_relaxed);
    lock.unlock();

    // Until this reader leaves its count, no event it copied is freed: each is still in the log
    // or was dropped in this reader's generation or a later one.
    std::vector<EventRecord> shared;
    shared.reserve(copied.size());
    for (std::size_t i = 0; i < copied.size(); ++i)
    {
        shared.emplace_back(first + i, copied[i]->shared_from_this());
    }
    counted.fetch_sub(1, std::memory_order_release);
    return shared;
}
