/*
 * Runs the mod's web server inside the test program and checks it over real loopback connections.
 * StartServer sets the port variable before the server's singleton is first created, then polls
 * "/status" until it answers. ProcessServer starts one shared server and a counter of ended
 * streams on its first call and hands them out on later calls.
 */
#include "LoopbackServer.hpp"

#include "RawClient.hpp"
#include "TestPlatform.hpp"

#include <server/Webserver.hpp>

#include <StandIn/LogCapture.hpp>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

// The condition is asked before the deadline is checked, so one that already holds returns true
// even with a zero timeout.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::steady_clock::duration timeout,
               std::chrono::steady_clock::duration pollInterval)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() >= deadline)
        {
            return false;
        }
        std::this_thread::sleep_for(pollInterval);
    }
    return true;
}

// Binding to port 0 makes the system choose an unused port; the probe acceptor closes when it goes
// out of scope.
unsigned short PickFreePort()
{
    namespace asio = boost::asio;
    asio::io_context context;
    const asio::ip::tcp::acceptor probe(context, asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    return probe.local_endpoint().port();
}

void SetPortSetting(const std::string& setting)
{
    TestPlatform::SetEnvironment("MOD_MANAGEMENT_PORT", setting.c_str());
}

// A connect or read failure counts as no answer, so this works for polling before the server
// listens.
bool AnswersStatus(unsigned short port)
{
    try
    {
        RawClient probe(port);
        probe.Send("GET /status HTTP/1.1\r\nHost: test\r\n\r\n");
        return probe.ReadToEnd().bytes.starts_with("HTTP/1.1 200 OK\r\n");
    }
    catch (const std::runtime_error&)
    {
        return false;
    }
}

// The variable must be set before the first GetInstance, since the server reads its port only when
// it is created.
void StartServer(const std::string& setting, unsigned short port)
{
    SetPortSetting(setting);
    Webserver::GetInstance();
    if (!WaitUntil([port] { return AnswersStatus(port); }, std::chrono::seconds(10)))
    {
        throw std::runtime_error("the server does not answer on port " + std::to_string(port));
    }
}

unsigned short StartServerOnFreePort()
{
    const unsigned short port = PickFreePort();
    StartServer(std::to_string(port), port);
    return port;
}

std::shared_ptr<StreamEndCounter> StreamEndCounter::Attach()
{
    auto counter = std::make_shared<StreamEndCounter>();
    RC::StandIn::AttachDevice(counter);
    return counter;
}

// Matching is on the text alone; the log level is ignored.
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
    return WaitUntil([&] { return count.load() > before; }, time, std::chrono::milliseconds(1));
}

const SharedLoopbackServer& ProcessServer()
{
    // A function-local static, so the server starts once, on the first call, even with concurrent
    // callers.
    static const SharedLoopbackServer server{StartServerOnFreePort(), StreamEndCounter::Attach()};
    return server;
}
