#pragma once

#include <server/Asio.hpp>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

// Accepted connections waiting for a worker, oldest first, at most `capacity` of them. The listener
// adds every connection it accepts and the workers take them in order. Adding to a full queue
// closes the oldest waiting connection that has sent nothing yet, so that the listener goes on
// accepting under a flood of idle connections and a request never waits behind more than a queue
// of them; only when every waiting connection has sent something does adding wait for a worker to
// take one. A connection closed to make room gets no reply and no log line.
class ConnectionQueue
{
public:
    using Clock = std::chrono::steady_clock;

    struct Connection
    {
        // Before the socket, so that it outlives it: a socket must not be closed after its context is gone.
        std::shared_ptr<boost::asio::io_context> context;
        boost::asio::ip::tcp::socket socket;
        Clock::time_point acceptedAt;
    };

    explicit ConnectionQueue(std::size_t maxWaiting) : capacity(maxWaiting) {}
    ConnectionQueue(const ConnectionQueue&) = delete;
    ConnectionQueue& operator=(const ConnectionQueue&) = delete;

    // True when the queue grew by one; false when the connection took the place of one closed to
    // make room, so that the waiting connections and the tasks that will take them stay one to one.
    bool Add(Connection connection);
    // The oldest waiting connection; none when the queue is empty.
    std::optional<Connection> Take();

private:
    const std::size_t capacity;
    std::mutex mutex;
    std::condition_variable room;
    std::deque<Connection> waiting; // guarded by mutex
};
