#pragma once

#include "RawClient.hpp"

#include <LoopbackServer.hpp>

#include <StandIn/LogCapture.hpp>

#include <boost/json/object.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The server is a process-wide singleton that reads its port once, so every test case that starts it
// needs a process of its own; ctest runs each case so.

using RC::StandIn::LogLine;
using RC::StandIn::ScopedLogCapture;

inline constexpr std::string_view StreamHeader =
    "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-cache\r\nX-Accel-Buffering: no\r\n\r\n";

// The default waits are bounds for lines that come at once, with room for a loaded machine.
bool WaitForLine(const ScopedLogCapture& logs, const LogLine& line, std::chrono::milliseconds timeout = std::chrono::seconds(30));
std::size_t CountLinesContaining(const ScopedLogCapture& logs, std::wstring_view part);
bool WaitForLinesContaining(const ScopedLogCapture& logs, std::wstring_view part, std::size_t count,
                            std::chrono::milliseconds timeout = std::chrono::seconds(30));

// curl's standard output for the given arguments; fails the test when curl fails.
std::string RunCurl(const std::string& arguments);

// The n-th test event as pushed, and its JSON text once the log has numbered it seq.
boost::json::object TestEvent(int n);
std::string StoredEventJson(int n, std::uint64_t seq);

// A JSON reply as the server puts it on the wire.
std::string JsonReply(std::string_view statusLine, std::string_view body, bool withBody = true);

// A running server on a port of its own, the log captured from before its start.
class ServerTest : public ::testing::Test
{
protected:
    void SetUp() override;
    // Ends the streams this test opened, so that no worker is inside a stream when the process exits.
    void TearDown() override;

    // Opens "/events/stream" with the extra header lines given and checks the reply header.
    RawClient& OpenStream(std::string_view extraHeaders = "");
    // Sends one request and returns the whole reply, expecting the server to close cleanly after it.
    std::string Exchange(std::string_view request);

    ScopedLogCapture logs;
    unsigned short port = 0;
    std::vector<std::unique_ptr<RawClient>> streams;
};
