#include "LoopbackServer.hpp"

#include "RawClient.hpp"

#include <server/Webserver.hpp>

#include <StandIn/LogCapture.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

namespace
{
bool AnswersStatus(unsigned short port)
{
    try
    {
        RawClient probe(port);
        probe.Send("GET /status HTTP/1.1\r\n\r\n");
        return probe.ReadToEnd().bytes.starts_with("HTTP/1.1 200 OK\r\n");
    }
    catch (const std::runtime_error&)
    {
        return false;
    }
}
} // namespace

unsigned short PickFreePort()
{
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const bool bound = probe >= 0 && ::bind(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                       ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    if (probe >= 0)
    {
        ::close(probe);
    }
    if (!bound)
    {
        throw std::runtime_error("no free port");
    }
    return ntohs(address.sin_port);
}

unsigned short StartServerOnFreePort()
{
    const unsigned short port = PickFreePort();
    ::setenv("MOD_MANAGEMENT_PORT", std::to_string(port).c_str(), 1);
    Webserver::GetInstance();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!AnswersStatus(port))
    {
        if (std::chrono::steady_clock::now() >= deadline)
        {
            throw std::runtime_error("the server does not answer on port " + std::to_string(port));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return port;
}

std::shared_ptr<StreamEndCounter> StreamEndCounter::Attach()
{
    auto counter = std::make_shared<StreamEndCounter>();
    RC::StandIn::AttachDevice(counter);
    return counter;
}

void StreamEndCounter::receive(int, std::wstring_view text)
{
    // "disconnected", "disconnected during replay" and "disconnected during heartbeat".
    if (text.find(L"SSE client disconnected") != std::wstring_view::npos)
    {
        count.fetch_add(1);
    }
}

bool StreamEndCounter::WaitBeyond(std::uint64_t before, std::chrono::steady_clock::duration time) const
{
    const auto deadline = std::chrono::steady_clock::now() + time;
    while (count.load() <= before)
    {
        if (std::chrono::steady_clock::now() >= deadline)
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

const SharedLoopbackServer& ProcessServer()
{
    static const SharedLoopbackServer server{StartServerOnFreePort(), StreamEndCounter::Attach()};
    return server;
}
