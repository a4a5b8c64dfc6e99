// What the readers of a full log cost: the copies that Since and ToJsonArray make under the log's
// lock (the time a push may wait), the "/events" reply's serialization, and one stream frame.
#include "CaptureWorld.hpp"

#include <mod/EventLog.hpp>
#include <server/EventFrame.hpp>

#include <benchmark/benchmark.h>
#include <boost/json/serialize.hpp>

#include <cstddef>

namespace
{
// A log of its own holding 256 events of payload's kind, as the capture path makes them.
EventLog& FullLog(Payload payload)
{
    static CaptureWorld world;
    static EventLog noPayload;
    static EventLog eightCargos;
    EventLog& log = payload == Payload::None ? noPayload : eightCargos;
    if (log.Since(0).empty())
    {
        const boost::json::object event = world.CapturedEvent(payload);
        for (std::size_t i = 0; i < EventLog::Capacity; ++i)
        {
            log.Push(event);
        }
    }
    return log;
}

void SinceAll(benchmark::State& state, Payload payload)
{
    const EventLog& log = FullLog(payload);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(log.Since(0));
    }
}

// A stream's usual question: only the newest event is new.
void SinceNewest(benchmark::State& state, Payload payload)
{
    const EventLog& log = FullLog(payload);
    const std::uint64_t newest = log.Since(0).back().seq;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(log.Since(newest - 1));
    }
}

void ToJsonArray(benchmark::State& state, Payload payload)
{
    const EventLog& log = FullLog(payload);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(log.ToJsonArray());
    }
}

void SerializeEventsReply(benchmark::State& state, Payload payload)
{
    const boost::json::object reply{{"events", FullLog(payload).ToJsonArray()}};
    std::size_t bytes = 0;
    for (auto _ : state)
    {
        const std::string body = boost::json::serialize(reply);
        bytes = body.size();
        benchmark::DoNotOptimize(body.data());
    }
    state.counters["body_bytes"] = static_cast<double>(bytes);
}

void BuildEventFrame(benchmark::State& state, Payload payload)
{
    const EventLog& log = FullLog(payload);
    const EventRecord record = log.Since(0).back();
    std::size_t bytes = 0;
    for (auto _ : state)
    {
        const std::string frame = EventFrame(log.GetEpoch(), record);
        bytes = frame.size();
        benchmark::DoNotOptimize(frame.data());
    }
    state.counters["frame_bytes"] = static_cast<double>(bytes);
}
} // namespace

BENCHMARK_CAPTURE(SinceAll, NoPayload, Payload::None);
BENCHMARK_CAPTURE(SinceAll, EightCargos, Payload::EightCargos);
BENCHMARK_CAPTURE(SinceNewest, NoPayload, Payload::None);
BENCHMARK_CAPTURE(SinceNewest, EightCargos, Payload::EightCargos);
BENCHMARK_CAPTURE(ToJsonArray, NoPayload, Payload::None);
BENCHMARK_CAPTURE(ToJsonArray, EightCargos, Payload::EightCargos);
BENCHMARK_CAPTURE(SerializeEventsReply, NoPayload, Payload::None);
BENCHMARK_CAPTURE(SerializeEventsReply, EightCargos, Payload::EightCargos);
BENCHMARK_CAPTURE(BuildEventFrame, NoPayload, Payload::None);
BENCHMARK_CAPTURE(BuildEventFrame, EightCargos, Payload::EightCargos);
