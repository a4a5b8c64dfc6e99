/*
 * Shared helpers for the server tests: waiting on captured log lines, running curl, building test
 * events, and building the exact replies expected. Also holds the ServerTest fixture. SetUp ties
 * each case to the one process-wide server and clears the log capture. Exchange and OpenStream
 * talk to the server through RawClient. TearDown resets any open streams and waits until the
 * server has logged each one's disconnection.
 */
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

bool WaitForLine(const ScopedLogCapture& logs, const LogLine& line, std::chrono::milliseconds timeout)
{
    // A line matches only with the same level and the same text, newline included.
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
    // --globoff keeps brackets and braces literal and --path-as-is sends the path unnormalised, so
    // the server sees the query as written. --max-time 10 bounds a stuck request.
    const std::string command = "curl --silent --show-error --globoff --path-as-is --max-time 10 " + arguments;
    FILE* pipe = ::popen(command.c_str(), "r");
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
    const int status = ::pclose(pipe);
    // A failing curl marks the test failed, but its output is still returned for the comparison.
    EXPECT_EQ(status, 0) << command;
    return output;
}

boost::json::object TestEvent(int n)
{
    // StoredEventJson is this object with "_seq" appended. The GUID is n as 32 upper-case hex
    // digits, so n = 2 gives 31 zeros then 2.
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
    // Content-Length is the body's size even when the body is left out, as a HEAD reply announces
    // it.
    return fmt::format("{}\r\nContent-Type: application/json\r\nContent-Length: {}\r\n\r\n{}", statusLine, body.size(),
                       withBody ? body : std::string_view{});
}

void ServerTest::SetUp()
{
    RC::StandIn::SetStdoutEcho(false);
    // An empty log is required because the expected sequence numbers assume the first event pushed
    // gets 1.
    ASSERT_TRUE(EventLog::GetInstance().Since(0).empty()) << "each server test case needs a process of its own";
    port = ProcessServer().port;
    // Log lines from starting the server are dropped, so waits see only this case's lines.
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
    // Reset aborts each stream's connection, so the server's next write to it fails.
    for (const auto& stream : streams)
    {
        stream->Reset();
    }
    // A stream notices its departed client at once when a write fails, else within about a second.
    EventLog::GetInstance().Push(TestEvent(0));
    // The wait succeeds once as many disconnections as connections have been logged.
    const std::size_t connected = CountLinesContaining(logs, L"SSE client connected");
    EXPECT_TRUE(WaitForLinesContaining(logs, L"SSE client disconnected", connected));
}

RawClient& ServerTest::OpenStream(std::string_view extraHeaders)
{
    // The fixture owns the stream so TearDown can reset it. The reply header is read through its
    // blank line and compared whole.
    auto& stream = *streams.emplace_back(std::make_unique<RawClient>(port));
    stream.Send(fmt::format("GET /events/stream HTTP/1.1\r\nHost: test\r\n{}\r\n", extraHeaders));
    EXPECT_EQ(stream.ReadThrough("\r\n\r\n"), StreamHeader);
    return stream;
}

std::string ServerTest::Exchange(std::string_view request)
{
    RawClient client(port);
    client.Send(request);
    RawClient::ReadResult reply = client.ReadToEnd();
    // Every exchange uses a fresh connection and must end with a clean close by the server.
    EXPECT_EQ(reply.ending, RawClient::Ending::ClosedCleanly) << "after " << reply.bytes;
    return reply.bytes;
}
