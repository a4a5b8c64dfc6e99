#include <server/ClientDeparture.hpp>
#include <server/DeadlineStream.hpp>

#include <boost/asio/write.hpp>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace
{
namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// A connected pair on the loopback; the server side in non-blocking mode, as the server runs it.
struct SocketPair
{
    SocketPair()
    {
        tcp::acceptor acceptor(context, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
        client.connect(acceptor.local_endpoint());
        acceptor.accept(server);
        server.non_blocking(true);
    }

    asio::io_context context;
    tcp::socket client{context};
    tcp::socket server{context};
};
} // namespace

TEST(DeadlineStream, GivesUpOnAReadWhenNoDataComesInTime)
{
    SocketPair pair;
    DeadlineStream stream(pair.server, Clock::now() + std::chrono::milliseconds(100));
    std::array<char, 16> data{};
    boost::system::error_code error;
    EXPECT_EQ(stream.read_some(asio::buffer(data), error), 0U);
    EXPECT_EQ(error, boost::beast::error::timeout);
}

TEST(DeadlineStream, WaitsForDataThatComesBeforeTheDeadline)
{
    SocketPair pair;
    std::thread writer([&pair] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        asio::write(pair.client, asio::buffer(std::string("late")));
    });
    DeadlineStream stream(pair.server, Clock::now() + std::chrono::seconds(10));
    std::array<char, 16> data{};
    boost::system::error_code error;
    const std::size_t read = stream.read_some(asio::buffer(data), error);
    writer.join();
    EXPECT_FALSE(error) << error.message();
    EXPECT_EQ(std::string(data.data(), read), "late");
}

TEST(DeadlineStream, ReadsDataAlreadyWaitingEvenPastTheDeadline)
{
    SocketPair pair;
    asio::write(pair.client, asio::buffer(std::string("queued")));
    while (pair.server.available() < 6)
    {
        std::this_thread::yield();
    }
    DeadlineStream stream(pair.server, Clock::now() - std::chrono::seconds(1));
    std::array<char, 16> data{};
    boost::system::error_code error;
    const std::size_t read = stream.read_some(asio::buffer(data), error);
    EXPECT_FALSE(error) << error.message();
    EXPECT_EQ(std::string(data.data(), read), "queued");
}

TEST(DeadlineStream, GivesUpOnAWriteThePeerDoesNotTake)
{
    SocketPair pair;
    DeadlineStream stream(pair.server, Clock::now() + std::chrono::milliseconds(200));
    const std::string chunk(65536, 'x');
    boost::system::error_code error;
    std::size_t sent = 0;
    while (!error)
    {
        sent += stream.write_some(asio::buffer(chunk), error);
    }
    EXPECT_EQ(error, boost::beast::error::timeout);
    EXPECT_GT(sent, 0U);
}

TEST(DeadlineStream, StopsWritingAtTheDeadlineEvenWhileThePeerKeepsTaking)
{
    SocketPair pair;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        std::array<char, 65536> sink{};
        boost::system::error_code error;
        while (!done.load() && !error)
        {
            pair.client.read_some(asio::buffer(sink), error);
        }
    });
    DeadlineStream stream(pair.server, Clock::now() + std::chrono::milliseconds(300));
    const std::string chunk(4096, 'x');
    boost::system::error_code error;
    // Bounded, so that a stream that never gives up fails the test instead of hanging it.
    const auto giveUp = Clock::now() + std::chrono::seconds(30);
    while (!error && Clock::now() < giveUp)
    {
        stream.write_some(asio::buffer(chunk), error);
    }
    done = true;
    pair.server.shutdown(tcp::socket::shutdown_send);
    reader.join();
    EXPECT_EQ(error, boost::beast::error::timeout);
}

TEST(DeadlineStream, IdleLimitCountsFromTheLastProgress)
{
    // The peer takes the message slowly but steadily: longer in all than the idle limit, never idle
    // for that long.
    SocketPair pair;
    const std::string message(4 * 1024 * 1024, 'x');
    std::size_t received = 0;
    std::thread reader([&] {
        std::array<char, 16384> sink{};
        boost::system::error_code error;
        while (!error && received < message.size())
        {
            received += pair.client.read_some(asio::buffer(sink), error);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    DeadlineStream slowLink(pair.server, Clock::now() + std::chrono::seconds(60), std::chrono::milliseconds(300));
    boost::system::error_code error;
    asio::write(slowLink, asio::buffer(message), error);
    reader.join();
    EXPECT_FALSE(error) << error.message();
    EXPECT_EQ(received, message.size());

    // Once the peer takes nothing, the idle limit ends the write long before the deadline.
    DeadlineStream stalled(pair.server, Clock::now() + std::chrono::seconds(60), std::chrono::milliseconds(300));
    const auto started = Clock::now();
    asio::write(stalled, asio::buffer(message), error);
    EXPECT_EQ(error, boost::beast::error::timeout);
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(30));
}

TEST(ClientHasLeft, TellsAClosedOrResetClientFromOneThatIsThere)
{
    struct Case
    {
        const char* name;
        void (*act)(tcp::socket& client);
        bool left;
    };
    const Case cases[] = {
        {"idle", [](tcp::socket&) {}, false},
        {"sent more input", [](tcp::socket& client) { asio::write(client, asio::buffer(std::string("ignored"))); }, false},
        {"closed in order", [](tcp::socket& client) { client.close(); }, true},
        {"input, then closed", [](tcp::socket& client) {
             asio::write(client, asio::buffer(std::string("ignored")));
             client.close();
         }, true},
        {"reset", [](tcp::socket& client) {
             client.set_option(asio::socket_base::linger(true, 0));
             client.close();
         }, true},
    };
    for (const Case& row : cases)
    {
        SocketPair pair;
        row.act(pair.client);
        // What the client did reaches the server side in a moment; a present client stays present.
        const auto giveUp = Clock::now() + std::chrono::milliseconds(500);
        bool left = ClientHasLeft(pair.server);
        while (!left && Clock::now() < giveUp)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            left = ClientHasLeft(pair.server);
        }
        EXPECT_EQ(left, row.left) << row.name;
    }
}
