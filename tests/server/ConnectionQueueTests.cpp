#include <server/ConnectionQueue.hpp>

#include <boost/asio/write.hpp>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// Clients on the loopback and the server's side of each, accepted and not yet queued.
class Connections
{
public:
    explicit Connections(std::size_t count)
    {
        tcp::acceptor acceptor(*context, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
        for (std::size_t n = 0; n < count; ++n)
        {
            clients.emplace_back(*context).connect(acceptor.local_endpoint());
            accepted.emplace_back(*context);
            acceptor.accept(accepted.back());
        }
    }

    // The client n sends bytes, and the server's side of it has them before this returns.
    void Send(std::size_t n, const std::string& bytes)
    {
        asio::write(clients[n], asio::buffer(bytes));
        const auto giveUp = Clock::now() + std::chrono::seconds(30);
        while (accepted[n].available() < bytes.size() && Clock::now() < giveUp)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    ConnectionQueue::Connection Accepted(std::size_t n) { return {context, std::move(accepted[n]), Clock::now()}; }

    // Whether the server closed the connection of client n: the client reads the end of it.
    bool ClosedByServer(std::size_t n)
    {
        clients[n].non_blocking(true);
        std::array<char, 64> data{};
        const auto giveUp = Clock::now() + std::chrono::seconds(30);
        for (;;)
        {
            boost::system::error_code error;
            clients[n].read_some(asio::buffer(data), error);
            if (error != asio::error::would_block)
            {
                return error == asio::error::eof;
            }
            if (Clock::now() >= giveUp)
            {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // The first bytes waiting on a connection that a worker took, to tell connections apart.
    static std::string Peek(ConnectionQueue::Connection& connection)
    {
        std::array<char, 64> data{};
        const std::size_t read = connection.socket.read_some(asio::buffer(data));
        return {data.data(), read};
    }

    std::shared_ptr<asio::io_context> context = std::make_shared<asio::io_context>();
    std::vector<tcp::socket> clients;
    std::vector<tcp::socket> accepted;
};
} // namespace

TEST(ConnectionQueue, WorkersTakeConnectionsOldestFirst)
{
    Connections connections(3);
    ConnectionQueue queue(3);
    for (std::size_t n = 0; n < 3; ++n)
    {
        connections.Send(n, "request " + std::to_string(n));
        EXPECT_TRUE(queue.Add(connections.Accepted(n)));
    }
    for (std::size_t n = 0; n < 3; ++n)
    {
        auto taken = queue.Take();
        ASSERT_TRUE(taken);
        EXPECT_EQ(Connections::Peek(*taken), "request " + std::to_string(n));
    }
    EXPECT_FALSE(queue.Take());
}

TEST(ConnectionQueue, AFullQueueClosesTheOldestConnectionThatSentNothing)
{
    // Waiting: 0 sent a request, 1 and 2 sent nothing, 3 closed without sending. Each addition to
    // the full queue closes the oldest of those that sent nothing.
    Connections connections(6);
    ConnectionQueue queue(4);
    connections.Send(0, "request 0");
    for (std::size_t n = 0; n < 4; ++n)
    {
        EXPECT_TRUE(queue.Add(connections.Accepted(n)));
    }
    connections.clients[3].shutdown(tcp::socket::shutdown_send);
    connections.Send(4, "request 4");
    EXPECT_FALSE(queue.Add(connections.Accepted(4)));
    EXPECT_TRUE(connections.ClosedByServer(1));
    EXPECT_FALSE(queue.Add(connections.Accepted(5)));
    EXPECT_TRUE(connections.ClosedByServer(2));

    auto first = queue.Take();
    ASSERT_TRUE(first);
    EXPECT_EQ(Connections::Peek(*first), "request 0");
    auto second = queue.Take();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->socket.available(), 0U) << "the one that closed without sending was newer than 1 and 2";
    auto third = queue.Take();
    ASSERT_TRUE(third);
    EXPECT_EQ(Connections::Peek(*third), "request 4");
    EXPECT_TRUE(queue.Take());
    EXPECT_FALSE(queue.Take());
}

TEST(ConnectionQueue, AFullQueueOfConnectionsThatSentSomethingWaitsForAWorker)
{
    Connections connections(3);
    ConnectionQueue queue(2);
    for (std::size_t n = 0; n < 3; ++n)
    {
        connections.Send(n, "request " + std::to_string(n));
    }
    EXPECT_TRUE(queue.Add(connections.Accepted(0)));
    EXPECT_TRUE(queue.Add(connections.Accepted(1)));
    std::atomic<bool> added{false};
    std::thread listener([&] {
        EXPECT_TRUE(queue.Add(connections.Accepted(2)));
        added = true;
    });
    // A wrong addition would come at once; a moment shows that none came.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(added.load());
    auto taken = queue.Take();
    listener.join();
    EXPECT_TRUE(added.load());
    ASSERT_TRUE(taken);
    EXPECT_EQ(Connections::Peek(*taken), "request 0");
    for (std::size_t n = 1; n < 3; ++n)
    {
        auto next = queue.Take();
        ASSERT_TRUE(next);
        EXPECT_EQ(Connections::Peek(*next), "request " + std::to_string(n));
    }
}
