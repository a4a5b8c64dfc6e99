#include <mod/EventLog.hpp>

#include <Portability.hpp>

#include <utility>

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
} // namespace

// PushedEvents may cut off its oldest events while a reader takes the list, relying on the readers
// keeping at least as many as it keeps.
static_assert(PushedEvents::Kept == EventLog::Capacity);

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
    Append([&event] { return std::move(event); });
}

void EventLog::Push(boost::json::object event)
{
    // Its memory is made once the event has its number, so that failing to make it loses the number.
    Append([&event] { return EventDraft(std::move(event)); });
}

template <class MakeDraft>
void EventLog::Append(MakeDraft makeDraft)
{
    {
        const std::lock_guard lock(pushing);
        const std::uint64_t seq = nextSeq++;
        Stall(StallPoint::PushInProgress);
        pushed.Link(StoredEvent::Store(makeDraft(), seq));
    }
    changes.Raise();
}

void EventLog::Stall(StallPoint point) const
{
    if (stallForTests)
    {
        stallForTests(point);
    }
}

std::vector<EventRecord> EventLog::Since(std::uint64_t after) const
{
    const std::lock_guard lock(reading);
    TakePushed();
    return RecordsAfter(after);
}

std::vector<EventRecord> EventLog::WaitSince(std::uint64_t after, Clock::time_point deadline) const
{
    const std::uint32_t wakesBefore = wakes.load(std::memory_order_seq_cst);
    for (;;)
    {
        // Read before looking, so that a push after the look changes it and ends the sleep below.
        const std::uint32_t seen = changes.Current();
        {
            const std::lock_guard lock(reading);
            TakePushed();
            if (HoldsAfter(after) || wakes.load(std::memory_order_seq_cst) != wakesBefore || Clock::now() >= deadline)
            {
                return RecordsAfter(after);
            }
        }
        changes.WaitWhileUnchanged(seen, deadline);
    }
}

std::vector<EventRecord> EventLog::WaitSince(std::uint64_t after, std::int64_t timeoutSeconds) const
{
    return WaitSince(after, DeadlineAfter(timeoutSeconds));
}

void EventLog::WakeReaders() const
{
    wakes.fetch_add(1, std::memory_order_seq_cst);
    changes.Raise();
}

boost::json::array EventLog::ToJsonArray() const
{
    const std::vector<EventRecord> held = Since(0);
    boost::json::array copies;
    copies.reserve(held.size());
    for (const EventRecord& record : held)
    {
        copies.emplace_back(record.Copy());
    }
    return copies;
}

void EventLog::TakePushed() const
{
    const auto keep = [this](std::shared_ptr<const StoredEvent> event) {
        if (historySize < Capacity)
        {
            history[(historyStart + historySize++) % Capacity] = std::move(event);
            return;
        }
        // Drops the oldest; freed here unless a record of it is still held.
        history[historyStart] = std::move(event);
        historyStart = (historyStart + 1) % Capacity;
    };
    pushed.TakeAll(keep, [this] { Stall(StallPoint::ReaderTaking); });
}

bool EventLog::HoldsAfter(std::uint64_t after) const
{
    return historySize > 0 && Held(historySize - 1)->Seq() > after;
}

std::vector<EventRecord> EventLog::RecordsAfter(std::uint64_t after) const
{
    // Numbers rise from the oldest; find the first above after.
    std::size_t first = 0;
    for (std::size_t count = historySize; count > 0;)
    {
        const std::size_t half = count / 2;
        if (Held(first + half)->Seq() <= after)
        {
            first += half + 1;
            count -= half + 1;
        }
        else
        {
            count = half;
        }
    }
    std::vector<EventRecord> records;
    records.reserve(historySize - first);
    for (std::size_t age = first; age < historySize; ++age)
    {
        records.emplace_back(Held(age));
    }
    return records;
}

const std::shared_ptr<const StoredEvent>& EventLog::Held(std::size_t age) const
{
    return history[(historyStart + age) % Capacity];
}
