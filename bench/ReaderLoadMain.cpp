// The readers of the game-thread benchmark, in a program of their own as the API's clients are:
// two clients that hold "/events/stream" open and take every frame, and one that polls "/events"
// as fast as the server answers.
//
//   reader_load PORT
//
// Prints "ready" once the server has admitted both streams, reads until its standard input ends, then prints how many
// polls were answered, resets its streams and exits. Stops by itself after ten minutes.
#include <RawClient.hpp>

#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace
{
using namespace std::chrono_literals;

constexpr auto MaxReadingTime = 10min;
constexpr std::string_view StreamOpened = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n";

std::atomic<bool> Stop{false};
std::atomic<std::uint64_t> Polls{0};

void ReadFrames(RawClient& stream)
{
    while (!Stop)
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

void Poll(unsigned short port)
{
    while (!Stop)
    {
        RawClient client(port);
        client.Send("GET /events HTTP/1.1\r\n\r\n");
        client.ReadToEnd();
        ++Polls;
    }
}

// Returns at the end of standard input or when the time is up.
void WaitForTheEnd()
{
    std::thread timer([] {
        std::this_thread::sleep_for(MaxReadingTime);
        Stop = true;
    });
    timer.detach();
    std::array<char, 64> ignored{};
    while (!Stop && ::read(STDIN_FILENO, ignored.data(), ignored.size()) > 0)
    {
    }
    Stop = true;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: reader_load PORT\n");
        return 2;
    }
    const auto port = static_cast<unsigned short>(std::stoi(argv[1]));
    std::array<std::unique_ptr<RawClient>, 2> streams;
    for (auto& stream : streams)
    {
        stream = std::make_unique<RawClient>(port);
        stream->Send("GET /events/stream HTTP/1.1\r\n\r\n");
        if (!stream->ReadThrough("\r\n\r\n").starts_with(StreamOpened))
        {
            std::fprintf(stderr, "reader_load: the server did not admit a stream\n");
            return 1;
        }
    }
    std::vector<std::thread> readers;
    for (auto& stream : streams)
    {
        readers.emplace_back([&stream] { ReadFrames(*stream); });
    }
    readers.emplace_back([port] { Poll(port); });
    std::printf("ready\n");
    std::fflush(stdout);

    WaitForTheEnd();
    for (std::thread& reader : readers)
    {
        reader.join();
    }
    for (auto& stream : streams)
    {
        stream->Reset();
    }
    std::printf("%llu\n", static_cast<unsigned long long>(Polls.load()));
    return 0;
}
