#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

// A plain TCP client on 127.0.0.1 that reads with time limits, so that a server fault fails a test
// instead of hanging it. Failures to connect or send throw std::runtime_error.
class RawClient
{
public:
    using Milliseconds = std::chrono::milliseconds;

    enum class Ending
    {
        ClosedCleanly, // the server closed its side and all bytes arrived
        Reset,         // the connection was reset
        TimedOut,      // still open when the time ran out
    };

    struct ReadResult
    {
        std::string bytes;
        Ending ending;
    };

    explicit RawClient(unsigned short port);
    ~RawClient();
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    void Send(std::string_view bytes);
    // The default time limits are bounds for replies that come at once, with room for a loaded machine.
    // Everything up to and including the first occurrence of end; throws when it does not come in time.
    std::string ReadThrough(std::string_view end, Milliseconds timeout = Milliseconds(30'000));
    // Everything until the server closes the connection (or the time runs out).
    ReadResult ReadToEnd(Milliseconds timeout = Milliseconds(30'000));
    void ShutdownSend();
    // Closes in order, as a client that is done does.
    void Close();
    // Closes so that the system resets the connection instead of closing it in order.
    void Reset();

private:
    // Waits for more bytes; false at the end of the connection or of the time.
    bool Receive(std::chrono::steady_clock::time_point deadline, Ending& ending);

    // The socket, kept out of this header so that its users do not compile Asio.
    struct Connection;
    std::unique_ptr<Connection> connection;
    std::string pending;
};
