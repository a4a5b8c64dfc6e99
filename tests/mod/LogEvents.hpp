#pragma once

#include <mod/EventLog.hpp>

#include <boost/json/object.hpp>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

// Events as the log tests push them, and what they read back.

inline constexpr std::uint64_t LargestSeq = std::numeric_limits<std::uint64_t>::max();

// An event of the captured shape, without payload.
inline boost::json::object Event(const std::string& hook)
{
    return boost::json::object{{"hook", hook}, {"timestamp", 0}, {"data", boost::json::object{}}};
}

// Pushes count events, hooks "Hook1" on.
inline void PushMany(EventLog& log, int count)
{
    for (int i = 0; i < count; ++i)
    {
        log.Push(Event("Hook" + std::to_string(i + 1)));
    }
}

inline std::vector<std::uint64_t> Seqs(const std::vector<EventRecord>& records)
{
    std::vector<std::uint64_t> seqs;
    for (const auto& record : records)
    {
        seqs.push_back(record.seq);
    }
    return seqs;
}
