/*
 * Parses what the server sends on "/events/stream": first the response header that admits or
 * refuses the stream, then one message at a time up to its blank line. Each message is a
 * heartbeat, a missed-events comment or an event frame whose "epoch:seq" identifier becomes two
 * numbers. Anything else throws MalformedMessage.
 */
#include "StreamMessages.hpp"

#include <charconv>
#include <string_view>

namespace
{
// The admission header must match byte for byte, so any extra, missing or reordered header counts
// as malformed.
constexpr std::string_view Admitted =
    "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-cache\r\nX-Accel-Buffering: no\r\n\r\n";
// Only the status line of a refusal is checked; its other headers may be anything.
constexpr std::string_view Refused = "HTTP/1.1 503 Service Unavailable\r\n";

// Reads the leading decimal digits and moves text past them: "12:7" gives 12 and leaves ":7". It
// throws when no digit comes first or the value overflows 64 bits.
std::uint64_t ReadNumber(std::string_view& text, const std::string& message)
{
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end == text.data())
    {
        throw MalformedMessage("no number in " + message);
    }
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return value;
}
} // namespace

bool ReadStreamAdmission(RawClient& stream)
{
    const std::string header = stream.ReadThrough("\r\n\r\n");
    if (header == Admitted)
    {
        return true;
    }
    if (header.starts_with(Refused))
    {
        return false;
    }
    throw MalformedMessage("unexpected stream response header: " + header);
}

StreamMessage ReadStreamMessage(RawClient& stream, RawClient::Milliseconds timeout)
{
    const std::string message = stream.ReadThrough("\n\n", timeout);
    if (message == ": heartbeat\n\n")
    {
        return {StreamMessage::Kind::Heartbeat};
    }
    if (message == ": missed_events\n\n")
    {
        return {StreamMessage::Kind::MissedEvents};
    }
    std::string_view rest = message;
    if (!rest.starts_with("id: "))
    {
        throw MalformedMessage("unexpected stream message: " + message);
    }
    rest.remove_prefix(4);
    StreamMessage frame{StreamMessage::Kind::Frame};
    frame.epoch = ReadNumber(rest, message);
    if (!rest.starts_with(":"))
    {
        throw MalformedMessage("no colon in the identifier of " + message);
    }
    rest.remove_prefix(1);
    frame.seq = ReadNumber(rest, message);
    // The event is one line of JSON whose last member is its "_seq".
    const std::string end = ",\"_seq\":" + std::to_string(frame.seq) + "}\n\n";
    // After the colon and seq, rest is "\ndata: {...}\n\n". Past its first character, the first
    // newline must be the first of the closing two, at index size - 3, so the JSON is a single
    // line.
    if (!rest.starts_with("\ndata: {") || !rest.ends_with(end) || rest.substr(1).find('\n') != rest.size() - 3)
    {
        throw MalformedMessage("a frame whose data is not its event: " + message);
    }
    return frame;
}
