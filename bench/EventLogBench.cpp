// What the readers of a full log cost: Since (records that share the events, under the readers'
// lock, which no push takes), ToJsonArray (deep copies), serializing the "/events" reply as an
// object and as the route joins it from the events' shared texts, and one stream frame.
#include "CaptureWorld.hpp"

#include <mod/EventLog.hpp>
#include <server/EventFrame.hpp>
#include <server/Route.hpp>

#include <benchmark/benchmark.h>
#include <boost/json/serialize.hpp>

#include <cstddef>

namespace
{
CaptureWorld& World()
{
    static CaptureWorld world;
    return world;
}

// A log of its own holding 256 events of payload's kind, as the capture path makes them.
EventLog& FullLog(Payload payload)
{
    static EventLog noPayload;
    static EventLog eightCargos;
    EventLog& log = payload == Payload::None ? noPayload : eightCargos;
    if (log.Since(0).empty())
    {
        const boost::json::object event = World().CapturedEvent(payload);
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

// What a GET "/events" costs the route, with the process's log holding 256 events of payload's kind.
void EventsReplyText(benchmark::State& state, Payload payload)
{
    const boost::json::object event = World().CapturedEvent(payload);
    for (std::size_t i = 0; i < EventLog::Capacity; ++i)
    {
        EventLog::GetInstance().Push(event);
    }
    EventsRoute route;
    const HttpRequest request{boost::beast::http::verb::get, "/events", 11};
    std::size_t bytes = 0;
    for (auto _ : state)
    {
        boost::beast::http::status status{};
        const std::string body = route.HandleText(request, status);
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
BENCHMARK_CAPTURE(EventsReplyText, NoPayload, Payload::None);
BENCHMARK_CAPTURE(EventsReplyText, EightCargos, Payload::EightCargos);
BENCHMARK_CAPTURE(BuildEventFrame, NoPayload, Payload::None);
BENCHMARK_CAPTURE(BuildEventFrame, EightCargos, Payload::EightCargos);
