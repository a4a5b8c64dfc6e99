#include "ServerFixture.hpp"

#include <mod/EventLog.hpp>
#include <server/ErrorText.hpp>
#include <server/Webserver.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <string>

// Each case starts the process's one server, so each needs a process of its own.

TEST(ServerPort, ListensOnTheSettingModulo65536AndAnnouncesTheSettingItself)
{
    RC::StandIn::SetStdoutEcho(false);
    ScopedLogCapture logs;
    const unsigned short port = PickFreePort();
    StartServer(std::to_string(port + 65536), port);
    EXPECT_TRUE(WaitForLine(logs, {RC::LogLevel::Verbose, fmt::format(L"[Tessmark] API server listening at {}\n", port + 65536)}));
}

TEST(ServerPort, ListenerThatCannotBindLogsItsFailure)
{
    RC::StandIn::SetStdoutEcho(false);
    ScopedLogCapture logs;
    // Another server on the port, set up as a listener with address reuse: on Windows that option
    // alone would let a second listener bind the same port without an error.
    namespace asio = boost::asio;
    asio::io_context context;
    asio::ip::tcp::acceptor occupant(context);
    occupant.open(asio::ip::tcp::v4());
    occupant.set_option(asio::socket_base::reuse_address(true));
    occupant.bind(asio::ip::tcp::endpoint(asio::ip::address_v4::any(), 0));
    occupant.listen();
    const unsigned short port = occupant.local_endpoint().port();

    SetPortSetting(std::to_string(port));
    Webserver* const server = Webserver::GetInstance();
    ASSERT_NE(server, nullptr);
    const std::string inUse = boost::system::error_code(asio::error::address_in_use).message();
    EXPECT_TRUE(WaitForLinesContaining(logs, L"[Tessmark] Unexpected server failure: bind: " + ErrorTextToWide(inUse.c_str()), 1));
    EXPECT_TRUE(WaitForLine(logs, {RC::LogLevel::Verbose, fmt::format(L"[Tessmark] API server listening at {}\n", port)}));
    const auto lines = logs.Lines();
    const auto failure = std::ranges::find_if(lines, [](const LogLine& line) { return line.text.find(L"failure") != std::wstring::npos; });
    ASSERT_NE(failure, lines.end());
    EXPECT_EQ(failure->level, RC::LogLevel::Error);
    EXPECT_EQ(Webserver::GetInstance(), server);
}
