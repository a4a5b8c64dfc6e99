#include "ReaderLoad.hpp"

#include <mod/EventLog.hpp>

#include <chrono>
#include <stdexcept>
#include <string_view>

namespace
{
using namespace std::chrono_literals;

constexpr auto MaxReadingTime = 10min;
constexpr std::uint64_t MaxPolls = 10'000'000;
constexpr std::string_view StreamOpened = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n";

bool TimeIsUp(std::chrono::steady_clock::time_point started)
{
    return std::chrono::steady_clock::now() - started > MaxReadingTime;
}
} // namespace

ReaderLoad::ReaderLoad(unsigned short port, StreamEndCounter& streamEnds) : ends(streamEnds), endsBefore(streamEnds.Count())
{
    for (auto& stream : streams)
    {
        stream = std::make_unique<RawClient>(port);
        stream->Send("GET /events/stream HTTP/1.1\r\n\r\n");
        if (!stream->ReadThrough("\r\n\r\n").starts_with(StreamOpened))
        {
            throw std::runtime_error("the server did not admit a stream");
        }
    }
    for (auto& stream : streams)
    {
        threads.emplace_back([this, &stream] { ReadFrames(*stream); });
    }
    threads.emplace_back([this, port] { Poll(port); });
}

ReaderLoad::~ReaderLoad()
{
    stop = true;
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    for (auto& stream : streams)
    {
        stream->Reset();
    }
    // Each stream notices at its next write that its client has gone.
    EventLog::GetInstance().Push({{"hook", "ServerRemovePolicePlayer"}});
    ends.WaitBeyond(endsBefore + streams.size() - 1, 10s);
}

void ReaderLoad::ReadFrames(RawClient& stream)
{
    const auto started = std::chrono::steady_clock::now();
    while (!stop && !TimeIsUp(started))
    {
        try
        {
            stream.ReadThrough("\n\n", 100ms);
        }
        catch (const std::runtime_error&)
        {
            // Nothing pushed meanwhile.
        }
    }
}

void ReaderLoad::Poll(unsigned short port)
{
    const auto started = std::chrono::steady_clock::now();
    while (!stop && !TimeIsUp(started) && polls < MaxPolls)
    {
        RawClient client(port);
        client.Send("GET /events HTTP/1.1\r\n\r\n");
        client.ReadToEnd();
        ++polls;
    }
}
