/*
 * Runs the soak's clients against the server. Pollers fetch "/events" with random "since" values
 * and check each reply's numbering and count against the log's capacity. Idle holders open
 * connections that send nothing or only part of a request, and AnswersStatus probes "/status"
 * once. Every client records into the shared Findings and stops by its deadline, and a poller's or
 * idle holder's exceptions become faults instead of ending its thread.
 */
#include "Pollers.hpp"

#include <RawClient.hpp>

#include <boost/json/parse.hpp>

#include <charconv>
#include <chrono>
#include <random>
#include <string>
#include <string_view>

namespace
{
using namespace std::chrono_literals;

// Idle connections may keep every free worker busy for the server's read time; a reply that takes
// longer than this has stalled.
constexpr auto ReplyTime = 30000ms;
// The most events the log holds, so a replay that no longer starts right after the number asked
// for has exactly this many.
constexpr std::uint64_t LogCapacity = 256;
constexpr std::string_view StatusReply = "{\"message\":\"mods management server is running\"}";

struct Reply
{
    std::string statusLine;
    std::string body;
};

// Sends a GET of target and splits the reply; throws std::runtime_error for a reply that is not
// complete or whose body does not have its stated length.
Reply Get(unsigned short port, const std::string& target)
{
    RawClient client(port);
    client.Send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    const RawClient::ReadResult result = client.ReadToEnd(ReplyTime);
    if (result.ending == RawClient::Ending::TimedOut)
    {
        throw std::runtime_error("no complete reply to " + target + " in time");
    }
    const std::string& bytes = result.bytes;
    const std::size_t lineEnd = bytes.find("\r\n");
    const std::size_t headerEnd = bytes.find("\r\n\r\n");
    const std::size_t lengthAt = bytes.find("\r\nContent-Length: ");
    if (lineEnd == std::string::npos || headerEnd == std::string::npos || lengthAt == std::string::npos || lengthAt > headerEnd)
    {
        throw std::runtime_error("a reply to " + target + " without a complete header: " + bytes.substr(0, 200));
    }
    std::size_t length = 0;
    // 18 is the length of "\r\nContent-Length: ", so digits points at the value; from_chars stops
    // at the header's carriage return and leaves length 0 when no digit is there.
    const char* digits = bytes.data() + lengthAt + 18;
    std::from_chars(digits, bytes.data() + headerEnd, length);
    // The body is everything after the blank line; because the read ran to the end of the
    // connection, extra or missing bytes show as a length mismatch.
    Reply reply{bytes.substr(0, lineEnd), bytes.substr(headerEnd + 4)};
    if (reply.body.size() != length)
    {
        throw std::runtime_error("a reply to " + target + " whose body has " + std::to_string(reply.body.size()) +
                                 " bytes, not the " + std::to_string(length) + " stated");
    }
    return reply;
}

void CheckEvents(const std::string& target, std::uint64_t after, const Reply& reply, Findings& findings)
{
    if (reply.statusLine != "HTTP/1.1 200 OK")
    {
        findings.Fail(target + ": " + reply.statusLine);
        return;
    }
    const boost::json::value parsed = boost::json::parse(reply.body);
    const boost::json::array& events = parsed.at("events").as_array();
    std::uint64_t previous = 0;
    for (const boost::json::value& event : events)
    {
        const auto seq = event.at("_seq").to_number<std::uint64_t>();
        // Each number must follow the one before it by one and lie beyond after; the first event
        // is checked against after alone.
        if ((previous != 0 && seq != previous + 1) || seq <= after)
        {
            findings.Fail(target + ": event " + std::to_string(seq) + " after " + std::to_string(previous));
            return;
        }
        previous = seq;
        findings.Saw(seq);
    }
    // Events after the number asked for are missing only when the log no longer holds them.
    const bool startsRightAfter = events.empty() || events.front().at("_seq").to_number<std::uint64_t>() == after + 1;
    // Asking "since=100" while the log holds 157 to 412 gives 256 events starting at 157, which
    // passes because the count equals the capacity; a reply starting at 101 passes with any count
    // up to 256.
    if (events.size() > LogCapacity || (!startsRightAfter && events.size() != LogCapacity))
    {
        findings.Fail(target + ": " + std::to_string(events.size()) + " events, the first numbered " +
                      std::to_string(events.front().at("_seq").to_number<std::uint64_t>()));
    }
}
} // namespace

void PollEvents(unsigned short port, Findings& findings, std::uint32_t seed)
{
    std::mt19937 random(seed);
    while (!findings.TimeIsUp())
    {
        // Mostly "?since=" a little below the newest event, at times all events.
        const std::uint64_t newest = findings.Newest();
        // back can exceed the capacity of 256, so some requests ask for events the log has already
        // dropped.
        const std::uint64_t back = std::uniform_int_distribution<std::uint64_t>(0, 300)(random);
        // One poll in four, and any poll where back is not below newest, asks for everything; the
        // second condition also keeps newest minus back from wrapping below zero.
        const bool all = random() % 4 == 0 || newest <= back;
        const std::uint64_t after = all ? 0 : newest - back;
        const std::string target = all ? "/events" : "/events?since=" + std::to_string(after);
        try
        {
            CheckEvents(target, after, Get(port, target), findings);
        }
        catch (const std::exception& error)
        {
            findings.Fail(std::string("poller: ") + error.what());
        }
        ++findings.polls;
    }
}

void HoldIdleConnections(unsigned short port, Findings& findings, std::uint32_t seed)
{
    std::mt19937 random(seed);
    // Stops opening connections 15 seconds before the deadline, so the last one, held for up to 12
    // seconds, ends inside the run.
    while (findings.Deadline() - Findings::Clock::now() > 15s)
    {
        try
        {
            RawClient idle(port);
            // Half send the start of a request line and half send nothing, so both kinds of
            // stalled client hold a worker until the server or the 12-second read ends the
            // connection.
            if (random() % 2 == 0)
            {
                idle.Send("GET /sta");
            }
            idle.ReadToEnd(12000ms);
            ++findings.idleConnections;
        }
        catch (const std::exception& error)
        {
            findings.Fail(std::string("idle connection: ") + error.what());
        }
    }
}

// Any exception from Get, including a timeout or a malformed reply, gives false instead of
// propagating.
bool AnswersStatus(unsigned short port)
{
    try
    {
        const Reply reply = Get(port, "/status");
        return reply.statusLine == "HTTP/1.1 200 OK" && reply.body == StatusReply;
    }
    catch (const std::exception&)
    {
        return false;
    }
}
