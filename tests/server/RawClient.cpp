#include "RawClient.hpp"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <stdexcept>

namespace
{
[[noreturn]] void Fail(const std::string& what)
{
    throw std::runtime_error(what + ": " + std::strerror(errno));
}
} // namespace

RawClient::RawClient(unsigned short port) : socket(::socket(AF_INET, SOCK_STREAM, 0))
{
    if (socket < 0)
    {
        Fail("socket");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    {
        const int error = errno;
        ::close(socket);
        errno = error;
        Fail("connect");
    }
}

RawClient::~RawClient()
{
    if (socket >= 0)
    {
        ::close(socket);
    }
}

void RawClient::Send(std::string_view bytes)
{
    while (!bytes.empty())
    {
        const ssize_t sent = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0)
        {
            Fail("send");
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
}

bool RawClient::Receive(std::chrono::steady_clock::time_point deadline, Ending& ending)
{
    const auto remaining = std::chrono::duration_cast<Milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd entry{socket, POLLIN, 0};
    if (remaining.count() <= 0 || ::poll(&entry, 1, static_cast<int>(remaining.count())) <= 0)
    {
        ending = Ending::TimedOut;
        return false;
    }
    std::array<char, 65536> chunk{};
    const ssize_t received = ::recv(socket, chunk.data(), chunk.size(), 0);
    if (received > 0)
    {
        pending.append(chunk.data(), static_cast<std::size_t>(received));
        return true;
    }
    if (received == 0)
    {
        ending = Ending::ClosedCleanly;
        return false;
    }
    if (errno == ECONNRESET)
    {
        ending = Ending::Reset;
        return false;
    }
    Fail("recv");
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
    ::shutdown(socket, SHUT_WR);
}

void RawClient::Close()
{
    if (socket >= 0)
    {
        ::close(socket);
        socket = -1;
    }
}

void RawClient::Reset()
{
    if (socket < 0)
    {
        return;
    }
    const linger abortive{1, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    ::close(socket);
    socket = -1;
}
