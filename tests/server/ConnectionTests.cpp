#include "ServerFixture.hpp"

#include <fmt/format.h>

#include <array>
#include <memory>
#include <string>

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
