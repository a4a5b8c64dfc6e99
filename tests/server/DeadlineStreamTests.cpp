#include <server/ClientDeparture.hpp>
#include <server/DeadlineStream.hpp>

#include <boost/asio/write.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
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

// However much the system buffers, it takes no more once its buffers and the peer's are full.
TEST(DeadlineStream, GivesUpOnAWriteThePeerDoesNotTake)
{
    struct Case
    {
        const char* name;
        std::chrono::milliseconds deadline;
        std::chrono::milliseconds idleLimit;
    };
    const Case cases[] = {
        {"at the deadline", std::chrono::milliseconds(200), std::chrono::milliseconds(200)},
        {"at the idle limit, long before the deadline", std::chrono::milliseconds(60'000), std::chrono::milliseconds(300)},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        SocketPair pair;
        DeadlineStream stream(pair.server, Clock::now() + row.deadline, row.idleLimit);
        const std::string chunk(65536, 'x');
        boost::system::error_code error;
        std::size_t sent = 0;
        // Bounded, so that a stream that never gives up fails the test instead of hanging it.
        const auto giveUp = Clock::now() + std::chrono::seconds(30);
        while (!error && Clock::now() < giveUp)
        {
            sent += stream.write_some(asio::buffer(chunk), error);
        }
        EXPECT_EQ(error, boost::beast::error::timeout);
        EXPECT_GT(sent, 0U);
    }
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

namespace
{
// A peer that takes what it is sent at a fixed rate through a small receive buffer, as a slow link
// does, and notes the longest time it went without taking a byte while the writer was at work.
class SteadyReader
{
public:
    SteadyReader(tcp::socket& client, std::size_t bytesPerSecond) : socket(client), rate(bytesPerSecond) {}
    ~SteadyReader() { Stop(); }
    SteadyReader(const SteadyReader&) = delete;
    SteadyReader& operator=(const SteadyReader&) = delete;

    void Start()
    {
        thread = std::thread([this] { Read(); });
    }
    // Stops reading; the longest pause counts up to now.
    void Stop()
    {
        if (thread.joinable())
        {
            stopAt = Clock::now();
            stopping = true;
            thread.join();
            longestPause = std::max(longestPause, stopAt - lastTaken);
        }
    }

    std::size_t Taken() const { return taken; }
    Clock::duration LongestPause() const { return longestPause; }

private:
    void Read()
    {
        socket.non_blocking(true);
        std::array<char, 4096> sink{};
        const auto started = Clock::now();
        lastTaken = started;
        while (!stopping)
        {
            boost::system::error_code error;
            const std::size_t read = socket.read_some(asio::buffer(sink), error);
            if (error == asio::error::would_block)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            if (error)
            {
                return;
            }
            const auto now = Clock::now();
            longestPause = std::max(longestPause, now - lastTaken);
            lastTaken = now;
            taken += read;
            // Back on the rate line: as much in all as the rate allows since the start.
            std::this_thread::sleep_until(started + std::chrono::microseconds(taken * 1'000'000 / rate));
        }
    }

    tcp::socket& socket;
    const std::size_t rate;
    std::thread thread;
    std::atomic<bool> stopping{false};
    std::atomic<std::size_t> taken{0};
    Clock::time_point lastTaken;
    Clock::time_point stopAt;
    Clock::duration longestPause{};
};

void SetBufferSize(tcp::socket& socket, int receive, int send)
{
    if (receive > 0)
    {
        socket.set_option(asio::socket_base::receive_buffer_size(receive));
    }
    if (send > 0)
    {
        socket.set_option(asio::socket_base::send_buffer_size(send));
    }
}
} // namespace

// Progress is any byte the peer takes: a slow link that takes bytes steadily keeps a write going,
// although the system reports the socket writable only once much of its send buffer has drained
// (a third of the 1 MB set here takes the reader far longer than the limit).
TEST(DeadlineStream, ASteadySlowPeerKeepsTheWriteGoing)
{
    struct Case
    {
        const char* name;
        bool bufferFullFirst; // the peer read nothing while the server's buffer filled
        std::size_t messageSize;
        std::chrono::milliseconds deadline;
        std::chrono::milliseconds idleLimit;
    };
    constexpr std::size_t Rate = 512 * 1024; // bytes a second
    const Case cases[] = {
        {"reply of several buffers, idle limit", false, 3 * 1024 * 1024, std::chrono::milliseconds(60'000), std::chrono::milliseconds(400)},
        {"message after a full buffer, message deadline", true, 4096, std::chrono::milliseconds(400), std::chrono::milliseconds(400)},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        asio::io_context context;
        tcp::acceptor acceptor(context, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
        tcp::socket client(context);
        tcp::socket server(context);
        client.open(tcp::v4());
        SetBufferSize(client, 4096, 0); // before connecting, so that the window stays small
        client.connect(acceptor.local_endpoint());
        acceptor.accept(server);
        SetBufferSize(server, 0, 1024 * 1024);
        server.non_blocking(true);
        if (row.bufferFullFirst)
        {
            const std::string chunk(65536, 'f');
            boost::system::error_code full;
            while (!full)
            {
                server.write_some(asio::buffer(chunk), full);
            }
            ASSERT_EQ(full, asio::error::would_block);
        }

        SteadyReader reader(client, Rate);
        reader.Start();
        const std::string message(row.messageSize, 'x');
        DeadlineStream link(server, Clock::now() + row.deadline, row.idleLimit);
        boost::system::error_code error;
        const std::size_t written = asio::write(link, asio::buffer(message), error);
        reader.Stop();
        const auto pause = std::chrono::duration_cast<std::chrono::milliseconds>(reader.LongestPause());
        if (error)
        {
            // Only a peer that took nothing for a good part of the limit may have been given up on.
            EXPECT_EQ(error, boost::beast::error::timeout);
            EXPECT_GE(pause, row.idleLimit / 2) << "given up on after " << written << " bytes, while the peer took "
                                                << reader.Taken() << " and paused " << pause.count() << " ms at most";
        }
        else
        {
            EXPECT_EQ(written, message.size());
        }
    }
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
