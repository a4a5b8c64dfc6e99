#include "ServerFixture.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/resource.h>
#endif

namespace
{
struct BrokenRequest
{
    const char* name;
    std::string bytes;
    std::wstring message;
};

void PrintTo(const BrokenRequest& request, std::ostream* out)
{
    *out << request.name;
}

std::string CaseName(const ::testing::TestParamInfo<BrokenRequest>& param)
{
    return param.param.name;
}

class BrokenRequestTest : public ServerTest, public ::testing::WithParamInterface<BrokenRequest>
{
};

const std::string StatusReply =
    JsonReply("HTTP/1.1 200 OK", R"({"message":"mods management server is running"})");
} // namespace

TEST_P(BrokenRequestTest, GetsNoReplyAndLogsTheConnectionError)
{
    RawClient client(port);
    client.Send(GetParam().bytes);
    client.ShutdownSend();
    EXPECT_TRUE(client.ReadToEnd().bytes.empty());
    EXPECT_TRUE(WaitForLine(logs, {RC::LogLevel::Warning, L"[Tessmark] Connection error: " + GetParam().message + L"\n"}));
}

INSTANTIATE_TEST_SUITE_P(
    Requests, BrokenRequestTest,
    ::testing::Values(BrokenRequest{"NothingSent", "", L"end of stream"},
                      BrokenRequest{"ClosedMidRequest", "GET /sta", L"partial message"},
                      BrokenRequest{"HeaderOver8192Bytes",
                                    "GET /status HTTP/1.1\r\nX-Filler: " + std::string(8192, 'a') + "\r\n\r\n",
                                    L"header limit exceeded"},
                      BrokenRequest{"BodyOver1MiB", "POST /status HTTP/1.1\r\nContent-Length: 1048577\r\n\r\n",
                                    L"body limit exceeded"}),
    CaseName);

TEST_F(ServerTest, TargetThatIsNotUtf8EndsWithAHandlerError)
{
    RawClient client(port);
    client.Send("GET /caf\xE9\xFF HTTP/1.1\r\nHost: test\r\n\r\n");
    EXPECT_TRUE(client.ReadToEnd().bytes.empty());
    EXPECT_TRUE(WaitForLine(logs, {RC::LogLevel::Error, L"[Tessmark] Connection handler error: bad conversion\n"}));
}

TEST_F(ServerTest, ClientResettingDuringTheRequestIsNotLogged)
{
    RawClient client(port);
    client.Send("GET /sta");
    client.Reset();
    // A later connection is served; by then the reset one has long been dropped.
    EXPECT_EQ(Exchange("GET /status HTTP/1.1\r\n\r\n"), StatusReply);
    EXPECT_FALSE(WaitForLinesContaining(logs, L"Connection error", 1, std::chrono::milliseconds(500)));
}

TEST_F(ServerTest, IdleClientsTimeOutSoThatTheWorkersServeOthers)
{
    std::array<std::unique_ptr<RawClient>, 4> idle;
    for (auto& client : idle)
    {
        client = std::make_unique<RawClient>(port);
    }
    RawClient waiting(port);
    waiting.Send("GET /status HTTP/1.1\r\n\r\n");
    const RawClient::ReadResult reply = waiting.ReadToEnd(std::chrono::seconds(30));
    EXPECT_EQ(reply.bytes, StatusReply);
    EXPECT_EQ(reply.ending, RawClient::Ending::ClosedCleanly);
    EXPECT_TRUE(WaitForLinesContaining(logs, L"[Tessmark] Connection error: The socket was closed due to a timeout\n", 4));
    for (auto& client : idle)
    {
        EXPECT_EQ(client->ReadToEnd().ending, RawClient::Ending::ClosedCleanly);
    }
}

// A flood of connections that send nothing: the listener goes on accepting and closes the oldest
// waiting ones that sent nothing, so that a request, whenever it comes, waits at most for the idle
// connections ahead of it to reach their read deadline (10 s from their accept).
struct IdleFlood
{
    const char* name;
    int idleBefore; // connected before the request
    int idleAfter;  // connected after it, while it waits
};

class IdleFloodTest : public ServerTest, public ::testing::WithParamInterface<IdleFlood>
{
};

TEST_P(IdleFloodTest, RequestIsAnsweredWithinTheReadDeadline)
{
#if !defined(_WIN32)
    // The clients and the server share this process; each idle client holds a descriptor.
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    constexpr rlim_t Needed = 4096;
    if (limit.rlim_cur < Needed && limit.rlim_cur < limit.rlim_max)
    {
        limit.rlim_cur = std::min(Needed, limit.rlim_max);
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    }
#endif
    std::vector<std::unique_ptr<RawClient>> idle;
    for (int n = 0; n < GetParam().idleBefore; ++n)
    {
        idle.push_back(std::make_unique<RawClient>(port));
    }
    RawClient waiting(port);
    waiting.Send("GET /status HTTP/1.1\r\n\r\n");
    const auto sent = std::chrono::steady_clock::now();
    for (int n = 0; n < GetParam().idleAfter; ++n)
    {
        idle.push_back(std::make_unique<RawClient>(port));
    }
    // Due within the 10 s read deadline and a second; the bound leaves room for a loaded machine,
    // and is far below the minutes that a backlog of idle connections, worked off in rounds, takes.
    const RawClient::ReadResult reply = waiting.ReadToEnd(std::chrono::seconds(25));
    EXPECT_EQ(reply.bytes, StatusReply) << "after "
                                        << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent).count()
                                        << " ms";
    EXPECT_EQ(reply.ending, RawClient::Ending::ClosedCleanly);
    // Each idle connection is closed: at once to make room, or at its read deadline.
    for (const auto& client : idle)
    {
        EXPECT_EQ(client->ReadToEnd().ending, RawClient::Ending::ClosedCleanly);
    }
    EXPECT_EQ(CountLinesContaining(logs, L"Accept failed"), 0U);
}

INSTANTIATE_TEST_SUITE_P(Connections, IdleFloodTest,
                         ::testing::Values(IdleFlood{"BehindAThousand", 1000, 0}, IdleFlood{"AmidAThousand", 500, 500}),
                         [](const ::testing::TestParamInfo<IdleFlood>& param) { return std::string(param.param.name); });
