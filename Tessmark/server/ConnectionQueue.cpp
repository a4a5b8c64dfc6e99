/*
 * Holds accepted connections in a bounded queue shared by the listener and the workers under one
 * mutex. When the queue is full, Add makes room by closing an idle waiting connection or else
 * waits on the condition variable. Take signals that condition after it removes the oldest
 * connection.
 */
#include <server/ConnectionQueue.hpp>

#include <boost/system/error_code.hpp>

#include <algorithm>
#include <utility>

namespace
{
// Nothing to read: the client has sent nothing yet, or only the end of its connection.
bool HasSentNothing(ConnectionQueue::Connection& connection)
{
    boost::system::error_code error;
    return connection.socket.available(error) == 0;
}
} // namespace

bool ConnectionQueue::Add(Connection connection)
{
    std::unique_lock lock(mutex);
    for (;;)
    {
        if (waiting.size() < capacity)
        {
            waiting.push_back(std::move(connection));
            return true;
        }
        // The new connection replaces the closed one at the back, so the count stays the same and
        // the result is false.
        const auto idle = std::ranges::find_if(waiting, HasSentNothing);
        if (idle != waiting.end())
        {
            boost::system::error_code ignored;
            idle->socket.close(ignored);
            waiting.erase(idle);
            waiting.push_back(std::move(connection));
            return false;
        }
        // The wait releases the lock; after waking, the loop checks again from the top, so a
        // spurious wake is harmless.
        room.wait(lock);
    }
}

std::optional<ConnectionQueue::Connection> ConnectionQueue::Take()
{
    std::optional<Connection> oldest;
    {
        const std::lock_guard lock(mutex);
        if (waiting.empty())
        {
            return std::nullopt;
        }
        oldest.emplace(std::move(waiting.front()));
        waiting.pop_front();
    }
    // Notifies after the lock is released, so the woken adder does not block at once on the mutex.
    room.notify_one();
    return oldest;
}
