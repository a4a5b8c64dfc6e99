#include <mod/EventLog.hpp>

#include <Portability.hpp>

#include <algorithm>
#include <chrono>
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
    {
        const std::lock_guard lock(mutex);
        const std::uint64_t seq = nextSeq++;
        event["_seq"] = seq;
        records.push_back(EventRecord{seq, std::move(event)});
        while (records.size() > Capacity)
        {
            records.pop_front();
        }
    }
    condition.notify_all();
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
    const std::lock_guard lock(mutex);
    boost::json::array events;
    events.reserve(records.size());
    for (const auto& record : records)
    {
        events.push_back(record.event);
    }
    return events;
}

std::vector<EventRecord> EventLog::CopyAfter(std::uint64_t after) const
{
    // Records are in rising order, so everything from the first newer one on is wanted.
    const auto first =
        std::find_if(records.begin(), records.end(), [after](const EventRecord& record) { return record.seq > after; });
    return {first, records.end()};
}
