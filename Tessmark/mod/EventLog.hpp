#pragma once

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

struct EventRecord
{
    std::uint64_t seq;
    boost::json::object event;
};

// The newest events, numbered from 1, shared between the game thread and the server's threads.
class EventLog
{
public:
    static constexpr std::size_t Capacity = 256;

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
    // Copies of the records newer than after; the caller holds the lock.
    std::vector<EventRecord> CopyAfter(std::uint64_t after) const;

    std::deque<EventRecord> records;
    std::uint64_t nextSeq{1};
    const std::uint64_t epoch;
    mutable std::mutex mutex;
    mutable std::condition_variable condition;
};
