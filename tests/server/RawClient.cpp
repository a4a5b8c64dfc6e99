#include "RawClient.hpp"

#include <Portability.hpp>
#include <server/Asio.hpp>

#include <boost/asio/write.hpp>

#include <array>
#include <stdexcept>

namespace
{
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// One context for every client: its sockets are used only by blocking calls, from any thread. Never
// destroyed, so that a client that a static object holds may still close its socket at exit.
asio::io_context& ClientContext()
{
    static asio::io_context& context = *new asio::io_context;
    return context;
}

[[noreturn]] void Fail(const std::string& what, const boost::system::error_code& error)
{
    throw std::runtime_error(what + ": " + error.message());
}
} // namespace

struct RawClient::Connection
{
    tcp::socket socket{ClientContext()};
};

RawClient::RawClient(unsigned short port) : connection(std::make_unique<Connection>())
{
    tcp::socket& socket = connection->socket;
    boost::system::error_code error;
    socket.connect(tcp::endpoint(asio::ip::address_v4::loopback(), port), error);
    if (error)
    {
        Fail("connect", error);
    }
}

RawClient::~RawClient() = default;

void RawClient::Send(std::string_view bytes)
{
    tcp::socket& socket = connection->socket;
    boost::system::error_code error;
    asio::write(socket, asio::buffer(bytes), error);
    if (error)
    {
        Fail("send", error);
    }
}

bool RawClient::Receive(std::chrono::steady_clock::time_point deadline, Ending& ending)
{
    tcp::socket& socket = connection->socket;
    const auto remaining = std::chrono::duration_cast<Milliseconds>(deadline - std::chrono::steady_clock::now());
    if (remaining.count() <= 0
        || !Portable::WaitForSocket(socket.native_handle(), Portable::SocketDirection::Receive, static_cast<int>(remaining.count())))
    {
        ending = Ending::TimedOut;
        return false;
    }
    std::array<char, 65536> chunk{};
    boost::system::error_code error;
    const std::size_t received = socket.read_some(asio::buffer(chunk), error);
    if (!error)
    {
        pending.append(chunk.data(), received);
        return true;
    }
    if (error == asio::error::eof)
    {
        ending = Ending::ClosedCleanly;
        return false;
    }
    if (error == asio::error::connection_reset)
    {
        ending = Ending::Reset;
        return false;
    }
    Fail("recv", error);
}

std::string RawClient::ReadThrough(std::string_view end, Milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    Ending ending{};
    for (;;)
    {
        if (const std::size_t found = pending.find(end); found != std::string::npos)
        {
            std::string result = pending.substr(0, found + end.size());
            pending.erase(0, found + end.size());
            return result;
        }
        if (!Receive(deadline, ending))
        {
            throw std::runtime_error("no \"" + std::string(end) + "\" in time; received: " + pending);
        }
    }
}

RawClient::ReadResult RawClient::ReadToEnd(Milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    Ending ending{};
    while (Receive(deadline, ending))
    {
    }
    ReadResult result{std::move(pending), ending};
    pending.clear();
    return result;
}

void RawClient::ShutdownSend()
{
    boost::system::error_code ignored;
    connection->socket.shutdown(tcp::socket::shutdown_send, ignored);
}

void RawClient::Close()
{
    boost::system::error_code ignored;
    connection->socket.close(ignored);
}

void RawClient::Reset()
{
    tcp::socket& socket = connection->socket;
    boost::system::error_code ignored;
    if (socket.is_open())
    {
        socket.set_option(asio::socket_base::linger(true, 0), ignored);
    }
    socket.close(ignored);
}
