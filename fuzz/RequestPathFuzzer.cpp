// Arbitrary bytes sent on one connection to the mod's server, which runs in this process against an
// event log holding a few events: the HTTP parser, the routing and the replies. Whatever arrives must
// be nothing at all, a well-formed reply (status line, "Content-Type" and "Content-Length" only, a
// body of the stated length holding the JSON reply or the stream refusal), or a well-formed event
// stream (its header, then frames and comments).
#include "FuzzCheck.hpp"

#include <LoopbackServer.hpp>
#include <RawClient.hpp>

#include <mod/EventLog.hpp>

#include <StandIn/LogCapture.hpp>

#include <boost/json/parse.hpp>

#include <array>
#include <charconv>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace
{
using namespace std::chrono_literals;

constexpr std::string_view StreamHeader =
    "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-cache\r\nX-Accel-Buffering: no\r\n\r\n";
// The reader looks at what has arrived after each slice of this length.
constexpr RawClient::Milliseconds ReadSlice = 20ms;
// Every other connection ends within this time, since the request ends when our sending side does.
constexpr auto ReplyTime = 20s;

unsigned short port = 0;

std::shared_ptr<StreamEndCounter> streamEnds;

struct StatusLine
{
    std::string_view text;
    std::string_view contentType;
};
constexpr std::array<StatusLine, 4> Statuses{{{"HTTP/1.1 200 OK\r\n", "application/json"},
                                              {"HTTP/1.1 404 Not Found\r\n", "application/json"},
                                              {"HTTP/1.1 405 Method Not Allowed\r\n", "application/json"},
                                              {"HTTP/1.1 503 Service Unavailable\r\n", "text/plain"}}};

// Cuts prefix off text; false when text does not start with it.
bool Consume(std::string_view& text, std::string_view prefix)
{
    if (!text.starts_with(prefix))
    {
        return false;
    }
    text.remove_prefix(prefix.size());
    return true;
}

// The decimal number up to the first character that is not a digit, which is cut off with it.
std::uint64_t ConsumeNumber(std::string_view& text, std::string_view what)
{
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    Require(error == std::errc{} && end != text.data(), what);
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return value;
}

bool IsHeadRequest(std::string_view sent)
{
    while (!sent.empty() && (sent.front() == '\r' || sent.front() == '\n'))
    {
        sent.remove_prefix(1);
    }
    return sent.starts_with("HEAD ");
}

void CheckJsonBody(std::string_view status, std::string_view body)
{
    boost::system::error_code error;
    const boost::json::value reply = boost::json::parse(body, error);
    Require(!error && reply.is_object() && reply.as_object().size() == 1, "the body is a JSON object of one member");
    const boost::json::object& members = reply.as_object();
    if (status.starts_with("HTTP/1.1 200"))
    {
        Require((members.contains("events") && members.at("events").is_array()) ||
                    members.contains("message"), "a 200 reply holds the events or the status message");
    }
    else
    {
        Require(members.contains("error") && members.at("error").is_string(), "an error reply holds its text");
    }
}

void CheckReply(std::string_view reply, bool headRequest)
{
    const StatusLine* status = nullptr;
    for (const StatusLine& candidate : Statuses)
    {
        if (reply.starts_with(candidate.text))
        {
            status = &candidate;
        }
    }
    Require(status != nullptr, "the reply starts with a known status line");
    std::string_view rest = reply.substr(status->text.size());
    Require(Consume(rest, "Content-Type: ") && Consume(rest, status->contentType) && Consume(rest, "\r\n"),
            "the first header field is the reply's Content-Type");
    Require(Consume(rest, "Content-Length: "), "the second header field is Content-Length");
    const std::uint64_t length = ConsumeNumber(rest, "Content-Length holds a number");
    Require(Consume(rest, "\r\n\r\n"), "the header ends after the two fields");
    if (headRequest && rest.empty())
    {
        return; // a HEAD reply announces its body without sending it
    }
    Require(rest.size() == length, "the body has the stated length");
    if (status->contentType == "text/plain")
    {
        Require(rest == "Too many SSE connections", "the stream refusal's body");
        return;
    }
    CheckJsonBody(status->text, rest);
}

// The stream after its header: optionally the missed-events comment, then frames with rising
// numbers under the log's epoch, each holding the stored event; a last message may be cut off.
// Returns the number of frames.
std::size_t CheckStream(std::string_view body)
{
    const std::string epoch = std::to_string(EventLog::GetInstance().GetEpoch());
    Consume(body, ": missed_events\n\n");
    std::uint64_t previous = 0;
    std::size_t frames = 0;
    for (std::size_t end = body.find("\n\n"); end != std::string_view::npos; end = body.find("\n\n"))
    {
        std::string_view message = body.substr(0, end + 1);
        body.remove_prefix(end + 2);
        if (message == ": heartbeat\n")
        {
            continue;
        }
        Require(Consume(message, "id: " + epoch + ":"), "a frame's identifier starts with the log's epoch");
        const std::uint64_t seq = ConsumeNumber(message, "a frame's identifier ends in its number");
        Require(previous == 0 || seq == previous + 1, "frames follow each other without gaps");
        previous = seq;
        Require(Consume(message, "\ndata: ") && message.ends_with("\n"), "a frame holds one data line");
        message.remove_suffix(1);
        boost::system::error_code error;
        const boost::json::value event = boost::json::parse(message, error);
        Require(!error && event.is_object(), "a frame's data is a JSON object");
        const boost::json::value* stored = event.as_object().if_contains("_seq");
        Require(stored != nullptr && stored->is_number() && stored->to_number<std::uint64_t>() == seq,
                "a frame's data is the event its identifier names");
        ++frames;
    }
    return frames;
}

// What the server sends on client's connection for the bytes sent: everything up to the end of the
// connection, or a stream's header and what followed it at once.
std::string Exchange(RawClient& client, std::string_view sent)
{
    try
    {
        client.Send(sent);
        client.ShutdownSend();
    }
    catch (const std::runtime_error&)
    {
        // The server may stop reading and close before all was sent: what it answered still counts.
    }
    const auto deadline = std::chrono::steady_clock::now() + ReplyTime;
    std::string received;
    for (;;)
    {
        RawClient::ReadResult part = client.ReadToEnd(ReadSlice);
        received += part.bytes;
        if (part.ending != RawClient::Ending::TimedOut || received.starts_with(StreamHeader))
        {
            return received;
        }
        Require(std::chrono::steady_clock::now() < deadline, "the server ends every connection that is not a stream");
    }
}

// Ends the stream on client's connection. A stream notices that its client has gone at its next
// write: a reset connection and one more event make that write fail at once, so a stream that has
// sent frames must end. One that resumed after a number beyond the newest event writes nothing; it
// sees its client gone within about a second while it waits, which the run does not wait for.
void EndStream(RawClient& client, bool sentFrames)
{
    const std::uint64_t before = streamEnds->Count();
    client.Reset();
    EventLog::GetInstance().Push({{"hook", "ServerRemovePolicePlayer"}});
    const bool ended = streamEnds->WaitBeyond(before, sentFrames ? 10s : 100ms);
    Require(ended || !sentFrames, "a stream ends at its first write after its client left");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RC::StandIn::SetStdoutEcho(false);
    streamEnds = StreamEndCounter::Attach();
    EventLog& log = EventLog::GetInstance();
    log.Push({{"hook", "ServerAddPolicePlayer"}, {"timestamp", 1765800000}, {"data", {{"CharacterGuid", "00000001"}}}});
    log.Push({{"hook", "ServerPickupCargo"},
              {"timestamp", 1765800001},
              {"data", {{"CharacterGuid", "00000002"}, {"Cargo", {{"Net_CargoKey", "Käse\n\"☕\""}}}}}});
    log.Push({{"hook", "ServerTeleportVehicle"},
              {"timestamp", 1765800002},
              {"data", {{"CharacterGuid", "00000003"}, {"AbsoluteLocation", {{"X", -1}, {"Y", 2}, {"Z", 3}}}}}});
    port = StartServerOnFreePort();
    // A stream may still wait inside the event log when the run ends: leave before the log and the
    // log output are destroyed under it.
    std::atexit([] { std::_Exit(0); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view sent(reinterpret_cast<const char*>(data), size);
    RawClient client(port);
    const std::string received = Exchange(client, sent);
    if (received.starts_with(StreamHeader))
    {
        EndStream(client, CheckStream(std::string_view(received).substr(StreamHeader.size())) > 0);
    }
    else if (!received.empty())
    {
        CheckReply(received, IsHeadRequest(sent));
    }
    return 0;
}
