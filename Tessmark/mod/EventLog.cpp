#include <mod/EventLog.hpp>

#include <Portability.hpp>

#include <chrono>
#include <cstddef>
#include <utility>

namespace
{
using Clock = std::chrono::steady_clock;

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
    {
        const std::lock_guard lock(mutex);
        const std::uint64_t seq = nextSeq++;
        records.emplace_back(seq, std::make_shared<const StoredEvent>(std::move(event), seq));
        while (records.size() > Capacity)
        {
            dropped = std::move(records.front().stored);
            records.pop_front();
        }
    }
    condition.notify_all();
    Retire(std::move(dropped));
}

void EventLog::Retire(std::shared_ptr<const StoredEvent> dropped)
{
    const std::lock_guard lock(retiredMutex);
    if (dropped)
    {
        retired.push_back(std::move(dropped));
    }
    // A retired event is no longer in the log, so when its count is 1 no reader can share it again.
    std::erase_if(retired, [](const std::shared_ptr<const StoredEvent>& event) { return event.use_count() == 1; });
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
    const bool ready = condition.wait_until(lock, deadline, [&] { return nextSeq - 1 > after; });
    return ready ? CopyAfter(after) : std::vector<EventRecord>{};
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
