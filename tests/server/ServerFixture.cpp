#include "ServerFixture.hpp"

#include <mod/EventLog.hpp>
#include <server/Webserver.hpp>

#include <boost/json/serialize.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace
{
constexpr auto PollInterval = std::chrono::milliseconds(10);

template <class Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() >= deadline)
        {
            return false;
        }
        std::this_thread::sleep_for(PollInterval);
    }
    return true;
}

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

unsigned short ProcessServerPort()
{
    static const unsigned short port = [] {
        const unsigned short chosen = FreePort();
        StartServer(std::to_string(chosen), chosen);
        return chosen;
    }();
    return port;
}
} // namespace

unsigned short FreePort()
{
    const TestPlatform::Socket probe = TestPlatform::OpenTcpSocket();
    const bool bound = probe != TestPlatform::NoSocket && TestPlatform::Bind(probe, TestPlatform::Ipv4Address(INADDR_LOOPBACK, 0));
    const unsigned short port = bound ? TestPlatform::BoundPort(probe) : 0;
    if (probe != TestPlatform::NoSocket)
    {
        TestPlatform::CloseSocket(probe);
    }
    if (port == 0)
    {
        throw std::runtime_error("no free port");
    }
    return port;
}

void StartServer(const std::string& setting, unsigned short port)
{
    TestPlatform::SetEnvironment("MOD_MANAGEMENT_PORT", setting.c_str());
    Webserver::GetInstance();
    if (!WaitUntil([port] { return AnswersStatus(port); }, std::chrono::seconds(10)))
    {
        throw std::runtime_error("the server does not answer on port " + std::to_string(port));
    }
}

bool WaitForLine(const ScopedLogCapture& logs, const LogLine& line, std::chrono::milliseconds timeout)
{
    return WaitUntil([&] { return std::ranges::count(logs.Lines(), line) > 0; }, timeout);
}

std::size_t CountLinesContaining(const ScopedLogCapture& logs, std::wstring_view part)
{
    const auto lines = logs.Lines();
    return static_cast<std::size_t>(
        std::ranges::count_if(lines, [part](const LogLine& line) { return line.text.find(part) != std::wstring::npos; }));
}

bool WaitForLinesContaining(const ScopedLogCapture& logs, std::wstring_view part, std::size_t count,
                            std::chrono::milliseconds timeout)
{
    return WaitUntil([&] { return CountLinesContaining(logs, part) >= count; }, timeout);
}

std::string RunCurl(const std::string& arguments)
{
    const std::string command = "curl --silent --show-error --globoff --path-as-is --max-time 10 " + arguments;
    std::FILE* pipe = TestPlatform::OpenCommand(command.c_str());
    if (pipe == nullptr)
    {
        ADD_FAILURE() << "cannot run " << command;
        return {};
    }
    std::string output;
    std::array<char, 4096> chunk{};
    while (const std::size_t read = std::fread(chunk.data(), 1, chunk.size(), pipe))
    {
        output.append(chunk.data(), read);
    }
    const int status = TestPlatform::CloseCommand(pipe);
    EXPECT_EQ(status, 0) << command;
    return output;
}

boost::json::object TestEvent(int n)
{
    return {{"hook", fmt::format("Hook{}", n)},
            {"timestamp", 1700000000 + n},
            {"data", boost::json::object{{"CharacterGuid", fmt::format("{:032X}", n)}}}};
}

std::string StoredEventJson(int n, std::uint64_t seq)
{
    return fmt::format(R"({{"hook":"Hook{}","timestamp":{},"data":{{"CharacterGuid":"{:032X}"}},"_seq":{}}})", n,
                       1700000000 + n, n, seq);
}

std::string JsonReply(std::string_view statusLine, std::string_view body, bool withBody)
{
    return fmt::format("{}\r\nContent-Type: application/json\r\nContent-Length: {}\r\n\r\n{}", statusLine, body.size(),
                       withBody ? body : std::string_view{});
}

void ServerTest::SetUp()
{
    RC::StandIn::SetStdoutEcho(false);
    ASSERT_TRUE(EventLog::GetInstance().Since(0).empty()) << "each server test case needs a process of its own";
    port = ProcessServerPort();
    logs.Clear();
}

void ServerTest::TearDown()
{
    // The log is destroyed at exit without its lock; taking the lock once more here orders the
    // workers' reads of it (done by now: their replies have arrived) before that, for the sanitizer.
    EventLog::GetInstance().Since(0);
    if (streams.empty())
    {
        return;
    }
    for (const auto& stream : streams)
    {
        stream->Reset();
    }
    // Each stream notices its client only when a write fails.
    EventLog::GetInstance().Push(TestEvent(0));
    const std::size_t connected = CountLinesContaining(logs, L"SSE client connected");
    EXPECT_TRUE(WaitForLinesContaining(logs, L"SSE client disconnected", connected, std::chrono::seconds(10)));
}

RawClient& ServerTest::OpenStream(std::string_view extraHeaders)
{
    auto& stream = *streams.emplace_back(std::make_unique<RawClient>(port));
    stream.Send(fmt::format("GET /events/stream HTTP/1.1\r\nHost: test\r\n{}\r\n", extraHeaders));
    EXPECT_EQ(stream.ReadThrough("\r\n\r\n"), StreamHeader);
    return stream;
}

RawClient& ServerTest::OpenStreamOnceAPlaceIsFree()
{
    // A stream gives its place back just after its disconnect line, so a request at that moment may
    // still be refused; a refusal is answered at once, so retrying is bounded by the deadline only.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;)
    {
        auto stream = std::make_unique<RawClient>(port);
        stream->Send("GET /events/stream HTTP/1.1\r\nHost: test\r\n\r\n");
        const std::string header = stream->ReadThrough("\r\n\r\n");
        if (header == StreamHeader || std::chrono::steady_clock::now() >= deadline)
        {
            EXPECT_EQ(header, StreamHeader);
            return *streams.emplace_back(std::move(stream));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::string ServerTest::Exchange(std::string_view request)
{
    RawClient client(port);
    client.Send(request);
    RawClient::ReadResult reply = client.ReadToEnd();
    EXPECT_EQ(reply.ending, RawClient::Ending::ClosedCleanly) << "after " << reply.bytes;
    return reply.bytes;
}
