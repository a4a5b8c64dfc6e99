/*
 * Implements RawClient over the TestPlatform socket calls. Send writes every byte. Receive is the
 * single read step that ReadThrough and ReadToEnd repeat against one deadline, appending to
 * pending. Bytes read past a ReadThrough match stay in pending for the next read.
 */
#include "RawClient.hpp"

#include <array>
#include <stdexcept>

namespace
{
// The default argument is evaluated at each call, so the error is read before anything else can
// change it.
[[noreturn]] void Fail(const std::string& what, int error = TestPlatform::LastSocketError())
{
    throw std::runtime_error(what + ": " + TestPlatform::SocketErrorText(error));
}
} // namespace

RawClient::RawClient(unsigned short port) : socket(TestPlatform::OpenTcpSocket())
{
    if (socket == TestPlatform::NoSocket)
    {
        Fail("socket");
    }
    const sockaddr_in address = TestPlatform::Ipv4Address(INADDR_LOOPBACK, port);
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    {
        // The error is saved before closing, since CloseSocket may overwrite the last socket
        // error.
        const int error = TestPlatform::LastSocketError();
        TestPlatform::CloseSocket(socket);
        Fail("connect", error);
    }
}

RawClient::~RawClient()
{
    if (socket != TestPlatform::NoSocket)
    {
        TestPlatform::CloseSocket(socket);
    }
}

void RawClient::Send(std::string_view bytes)
{
    // A send may take only part of the bytes, so it loops until none remain.
    while (!bytes.empty())
    {
        const std::ptrdiff_t sent = TestPlatform::SendSome(socket, bytes.data(), bytes.size());
        if (sent < 0)
        {
            Fail("send");
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
}

bool RawClient::Receive(std::chrono::steady_clock::time_point deadline, Ending& ending)
{
    // The wait is the time left to the deadline, truncated to whole milliseconds. A deadline
    // already passed, or a wait that ends without readable data, counts as a timeout.
    const auto remaining = std::chrono::duration_cast<Milliseconds>(deadline - std::chrono::steady_clock::now());
    if (remaining.count() <= 0 || TestPlatform::WaitToReceive(socket, static_cast<int>(remaining.count())) <= 0)
    {
        ending = Ending::TimedOut;
        return false;
    }
    std::array<char, 65536> chunk{};
    const std::ptrdiff_t received = TestPlatform::ReceiveSome(socket, chunk.data(), chunk.size());
    if (received > 0)
    {
        pending.append(chunk.data(), static_cast<std::size_t>(received));
        return true;
    }
    // Zero bytes means the server closed its side in order.
    if (received == 0)
    {
        ending = Ending::ClosedCleanly;
        return false;
    }
    if (TestPlatform::LastSocketError() == TestPlatform::ConnectionResetError)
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
        // Bytes kept from an earlier read are searched before waiting, so a match already received
        // returns without blocking.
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
    // pending is cleared after the move so the client starts empty again.
    ReadResult result{std::move(pending), ending};
    pending.clear();
    return result;
}

void RawClient::ShutdownSend()
{
    ::shutdown(socket, TestPlatform::ShutdownSending);
}

void RawClient::Reset()
{
    if (socket == TestPlatform::NoSocket)
    {
        return;
    }
    // Linger on with a zero timeout makes the close abort the connection with a reset. The socket
    // is then marked closed so the destructor does not close it twice.
    const linger abortive{1, 0};
    TestPlatform::SetOption(socket, SOL_SOCKET, SO_LINGER, abortive);
    TestPlatform::CloseSocket(socket);
    socket = TestPlatform::NoSocket;
}
