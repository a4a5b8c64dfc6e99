#include <server/DeadlineStream.hpp>

#include <boost/asio/write.hpp>
#include <gtest/gtest.h>

#include <array>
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
