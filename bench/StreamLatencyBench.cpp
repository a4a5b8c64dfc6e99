// How long a pushed event takes to reach a client of "/events/stream" over loopback, next to the
// round trip of one byte over a loopback connection in the same run, which bounds it from below.
#include "CaptureWorld.hpp"
#include "LatencySamples.hpp"

#include <LoopbackServer.hpp>
#include <RawClient.hpp>
#include <mod/EventLog.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace
{
using namespace std::chrono_literals;

// Since(0) returns every held record, so an empty log gives 0.
std::uint64_t NewestSeq()
{
    const std::vector<EventRecord> held = EventLog::GetInstance().Since(0);
    return held.empty() ? 0 : held.back().seq;
}

// Each iteration pushes one copy of the captured event and waits for the frame ending in a blank
// line. The frame must open with the id line for the next sequence number: with epoch 7 and newest
// seq 300, the first expected line is "id: 7:301".
void PushToFrame(benchmark::State& state, Payload payload)
{
    // Static, so the hooks are registered once and shared by both payload runs.
    static CaptureWorld world;
    const boost::json::object event = world.CapturedEvent(payload);
    const SharedLoopbackServer& server = ProcessServer();
    EventLog& log = EventLog::GetInstance();
    const std::string epochPrefix = "id: " + std::to_string(log.GetEpoch()) + ":";

    // Resuming after the newest event: nothing to replay, every frame is a live one.
    std::uint64_t seq = NewestSeq();
    RawClient stream(server.port);
    stream.Send("GET /events/stream HTTP/1.1\r\nLast-Event-ID: " + std::to_string(seq) + "\r\n\r\n");
    // Skips the response headers, so every read in the loop sees frames only.
    stream.ReadThrough("\r\n\r\n");

    LatencySamples samples(state);
    for (auto _ : state)
    {
        // Copied outside the timed lambda, so only the push and the delivery are measured.
        boost::json::object copy = event;
        const std::string expected = epochPrefix + std::to_string(++seq) + "\n";
        std::string frame;
        state.SetIterationTime(samples.Time([&] {
            log.Push(std::move(copy));
            frame = stream.ReadThrough("\n\n", 5s);
        }));
        if (!frame.starts_with(expected))
        {
            // Any other frame means the count of pushes and frames has parted, so the remaining
            // samples would be meaningless.
            state.SkipWithError("a frame other than the pushed event's arrived");
            break;
        }
    }
    samples.Report(state);

    const std::uint64_t endsBefore = server.streamEnds->Count();
    // The reset client is noticed only at the server's next write, hence the push after it; the
    // wait keeps this stream from lingering into the next run.
    stream.Reset();
    log.Push(event);
    server.streamEnds->WaitBeyond(endsBefore, 10s);
}

// Sends back every byte it receives on one accepted loopback connection, until the client closes.
class EchoServer
{
public:
    // The address's port is left at zero, so the kernel picks one, read back by getsockname.
    EchoServer() : listener(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener < 0 || ::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener, 1) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        {
            throw std::runtime_error("cannot listen on loopback");
        }
        port = ntohs(address.sin_port);
        // Started last, once the port is known.
        echo = std::thread([this] { Serve(); });
    }

    ~EchoServer()
    {
        // Returns only when the client closes, so LoopbackRoundTrip ends its client in an inner
        // scope first.
        echo.join();
        ::close(listener);
    }

    EchoServer(const EchoServer&) = delete;
    EchoServer& operator=(const EchoServer&) = delete;

    unsigned short Port() const { return port; }

private:
    void Serve() const
    {
        const int connection = ::accept(listener, nullptr, nullptr);
        std::array<char, 256> bytes{};
        for (;;)
        {
            const ssize_t received = ::recv(connection, bytes.data(), bytes.size(), 0);
            // MSG_NOSIGNAL turns a closed peer into an error instead of a signal.
            if (received <= 0 || ::send(connection, bytes.data(), static_cast<std::size_t>(received), MSG_NOSIGNAL) < 0)
            {
                break;
            }
        }
        ::close(connection);
    }

    int listener;
    unsigned short port{0};
    std::thread echo;
};

void LoopbackRoundTrip(benchmark::State& state)
{
    const EchoServer echo;
    {
        RawClient client(echo.Port());
        LatencySamples samples(state);
        for (auto _ : state)
        {
            state.SetIterationTime(samples.Time([&] {
                client.Send("x");
                // Returns when the echoed byte is back, completing one round trip.
                client.ReadThrough("x", 5s);
            }));
        }
        samples.Report(state);
    }
}
} // namespace

BENCHMARK(LoopbackRoundTrip)->UseManualTime();
BENCHMARK_CAPTURE(PushToFrame, NoPayload, Payload::None)->UseManualTime();
BENCHMARK_CAPTURE(PushToFrame, EightCargos, Payload::EightCargos)->UseManualTime();
