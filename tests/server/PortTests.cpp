#include "ServerFixture.hpp"

#include <mod/EventLog.hpp>
#include <server/Webserver.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <string>

// Each case starts the process's one server, so each needs a process of its own.

TEST(ServerPort, ListensOnTheSettingModulo65536AndAnnouncesTheSettingItself)
{
    RC::StandIn::SetStdoutEcho(false);
    ScopedLogCapture logs;
    const unsigned short port = FreePort();
    StartServer(std::to_string(port + 65536), port);
    EXPECT_TRUE(WaitForLine(logs, {RC::LogLevel::Verbose, fmt::format(L"[Tessmark] API server listening at {}\n", port + 65536)}));
}

TEST(ServerPort, ListenerThatCannotBindLogsItsFailure)
{
    RC::StandIn::SetStdoutEcho(false);
    ScopedLogCapture logs;
    const int occupant = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(occupant, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(occupant, 1), 0);
    ASSERT_EQ(::getsockname(occupant, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const unsigned short port = ntohs(address.sin_port);

    ::setenv("MOD_MANAGEMENT_PORT", std::to_string(port).c_str(), 1);
    Webserver* const server = Webserver::GetInstance();
    ASSERT_NE(server, nullptr);
    EXPECT_TRUE(WaitForLinesContaining(logs, L"[Tessmark] Unexpected server failure: bind: Address already in use", 1));
    EXPECT_TRUE(WaitForLine(logs, {RC::LogLevel::Verbose, fmt::format(L"[Tessmark] API server listening at {}\n", port)}));
    const auto lines = logs.Lines();
    const auto failure = std::ranges::find_if(lines, [](const LogLine& line) { return line.text.find(L"failure") != std::wstring::npos; });
    ASSERT_NE(failure, lines.end());
    EXPECT_EQ(failure->level, RC::LogLevel::Error);
    EXPECT_EQ(Webserver::GetInstance(), server);
    ::close(occupant);
}
