#pragma once

#include <LoopbackServer.hpp>
#include <RawClient.hpp>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

// What reads the event log while the game thread pushes: two clients that hold "/events/stream"
// open and take every frame, and one that polls "/events" as fast as the server answers. Each
// reader stops by itself after ten minutes or ten million requests at the latest.
class ReaderLoad
{
public:
    // Opens the two streams; throws std::runtime_error when the server does not admit one.
    ReaderLoad(unsigned short port, StreamEndCounter& streamEnds);
    // Stops the readers and waits until the server has ended both streams.
    ~ReaderLoad();
    ReaderLoad(const ReaderLoad&) = delete;
    ReaderLoad& operator=(const ReaderLoad&) = delete;

    std::uint64_t Polls() const { return polls.load(); }

private:
    void ReadFrames(RawClient& stream);
    void Poll(unsigned short port);

    StreamEndCounter& ends;
    std::uint64_t endsBefore;
    std::array<std::unique_ptr<RawClient>, 2> streams;
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> polls{0};
    std::vector<std::thread> threads;
};
