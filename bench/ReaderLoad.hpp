#pragma once

#include <LoopbackServer.hpp>

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <optional>

// What reads the event log while the game thread pushes: the reader_load program beside this one
// (two held streams and an "/events" poller), a process of its own as the API's clients are.
class ReaderLoad
{
public:
    // Starts the readers and returns once the server has admitted both streams; throws
    // std::runtime_error when it does not.
    ReaderLoad(unsigned short port, StreamEndCounter& streamEnds);
    // Stops the readers if Stop was not called.
    ~ReaderLoad();
    ReaderLoad(const ReaderLoad&) = delete;
    ReaderLoad& operator=(const ReaderLoad&) = delete;

    // Stops the readers, waits until the server has ended both streams and returns how many polls
    // were answered.
    std::uint64_t Stop();

private:
    StreamEndCounter& ends;
    std::uint64_t endsBefore;
    pid_t child = -1;
    int toChild = -1;
    std::FILE* fromChild = nullptr;
    std::optional<std::uint64_t> polls;
};
