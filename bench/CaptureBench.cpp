// The game thread's cost of one hooked call: from the engine calling the hook to the event stored
// in the log, with the log full, alone and while two streams and an "/events" poller read it.
// Push alone is measured too: it links the event and wakes the waiting streams. The readers are a program of their own, as the API's clients are,
// and the server runs in every run, with readers or without.
#include "CaptureWorld.hpp"
#include "LatencySamples.hpp"
#include "ReaderLoad.hpp"

#include <LoopbackServer.hpp>
#include <mod/EventLog.hpp>
#include <mod/EventDraft.hpp>

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
enum class Readers
{
    None,
    StreamsAndPoller,
};

CaptureWorld& World()
{
    static CaptureWorld world;
    return world;
}

// Fills the log with events of payload's kind, so that every push also drops the oldest one.
void FillLog(Payload payload)
{
    for (std::size_t i = 0; i < EventLog::Capacity; ++i)
    {
        World().Run(payload);
    }
}

void StartTheServer()
{
    ProcessServer();
}

std::unique_ptr<ReaderLoad> StartReaders(Readers readers)
{
    if (readers == Readers::None)
    {
        return nullptr;
    }
    return std::make_unique<ReaderLoad>(ProcessServer().port, *ProcessServer().streamEnds);
}

// Every run reports the counter, as the CSV output needs.
void ReportReaders(benchmark::State& state, const std::unique_ptr<ReaderLoad>& load)
{
    state.counters["polls"] = load ? static_cast<double>(load->Stop()) : 0.0;
}

void HookedCall(benchmark::State& state, Payload payload, Readers readers)
{
    StartTheServer();
    FillLog(payload);
    const std::unique_ptr<ReaderLoad> load = StartReaders(readers);
    LatencySamples samples(state);
    for (auto _ : state)
    {
        samples.Time([payload] { World().Run(payload); });
    }
    samples.Report(state);
    ReportReaders(state, load);
}

void Push(benchmark::State& state, Payload payload, Readers readers)
{
    StartTheServer();
    FillLog(payload);
    const boost::json::object event = World().CapturedEvent(payload);
    EventLog& log = EventLog::GetInstance();
    const std::unique_ptr<ReaderLoad> load = StartReaders(readers);
    LatencySamples samples(state);
    for (auto _ : state)
    {
        // Built in memory of its own, as the hooked call builds it.
        EventDraft copy(event.size() + 1);
        copy.Event() = event;
        state.SetIterationTime(samples.Time([&] { log.Push(std::move(copy)); }));
    }
    samples.Report(state);
    ReportReaders(state, load);
}
} // namespace

BENCHMARK_CAPTURE(HookedCall, NoPayload, Payload::None, Readers::None);
BENCHMARK_CAPTURE(HookedCall, EightCargos, Payload::EightCargos, Readers::None);
BENCHMARK_CAPTURE(HookedCall, NoPayload_WithReaders, Payload::None, Readers::StreamsAndPoller);
BENCHMARK_CAPTURE(HookedCall, EightCargos_WithReaders, Payload::EightCargos, Readers::StreamsAndPoller);
BENCHMARK_CAPTURE(Push, EightCargos, Payload::EightCargos, Readers::None)->UseManualTime();
BENCHMARK_CAPTURE(Push, EightCargos_WithReaders, Payload::EightCargos, Readers::StreamsAndPoller)->UseManualTime();
