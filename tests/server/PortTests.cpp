/*
 * Starts the process-wide server on real sockets to check how the port setting is applied and how
 * a failed bind is reported.
 */
#include "ServerFixture.hpp"

#include <mod/EventLog.hpp>
#include <server/Webserver.hpp>

#include <boost/asio/error.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <string>

// Each case starts the process's one server, so each needs a process of its own.

TEST(ServerPort, ListensOnTheSettingModulo65536AndAnnouncesTheSettingItself)
{
    RC::StandIn::SetStdoutEcho(false);
    ScopedLogCapture logs;
    // The setting is 65536 above a free port, so the server listens on the free port while the log
    // line shows the setting as given.
    const unsigned short port = FreePort();
    StartServer(std::to_string(port + 65536), port);
    EXPECT_TRUE(WaitForLine(logs, {RC::LogLevel::Verbose, fmt::format(L"[Tessmark] API server listening at {}\n", port + 65536)}));
}

TEST(ServerPort, ListenerThatCannotBindLogsItsFailure)
{
    RC::StandIn::SetStdoutEcho(false);
    ScopedLogCapture logs;
    // A listening socket on a system-chosen port holds that port, so the server's own bind to it
    // fails.
    const TestPlatform::Socket occupant = TestPlatform::OpenTcpSocket();
    ASSERT_TRUE(TestPlatform::Bind(occupant, TestPlatform::Ipv4Address(INADDR_ANY, 0)));
    ASSERT_EQ(::listen(occupant, 1), 0);
    const unsigned short port = TestPlatform::BoundPort(occupant);
    ASSERT_NE(port, 0);

    TestPlatform::SetEnvironment("MOD_MANAGEMENT_PORT", std::to_string(port).c_str());
    Webserver* const server = Webserver::GetInstance();
    ASSERT_NE(server, nullptr);
    // The system's own text: "Address already in use" here, Winsock's on Windows.
    const std::string inUse = boost::system::error_code(boost::asio::error::address_in_use).message();
    // The test expects both the bind failure and the listening line, the failure at Error level,
    // and the same singleton afterwards.
    EXPECT_TRUE(WaitForLinesContaining(logs, L"[Tessmark] Unexpected server failure: bind: " + std::wstring(inUse.begin(), inUse.end()), 1));
    EXPECT_TRUE(WaitForLine(logs, {RC::LogLevel::Verbose, fmt::format(L"[Tessmark] API server listening at {}\n", port)}));
    const auto lines = logs.Lines();
    const auto failure = std::ranges::find_if(lines, [](const LogLine& line) { return line.text.find(L"failure") != std::wstring::npos; });
    ASSERT_NE(failure, lines.end());
    EXPECT_EQ(failure->level, RC::LogLevel::Error);
    EXPECT_EQ(Webserver::GetInstance(), server);
    TestPlatform::CloseSocket(occupant);
}
