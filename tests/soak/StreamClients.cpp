#include "StreamClients.hpp"

#include "StreamMessages.hpp"

#include <chrono>
#include <memory>
#include <random>
#include <string>

namespace
{
using namespace std::chrono_literals;

// Events come in bursts with pauses of a fraction of a second: a stream this long without a
// message has stalled.
constexpr auto StallTime = 5000ms;
constexpr std::uint64_t MaxFramesPerConnection = 400;
// Shorter than the game's pauses between bursts, longer than a frame takes on loopback.
constexpr auto QuietTime = 8ms;
// The game's shortest pause between bursts, each of at most 200 events: the log (256) can have
// dropped events after a quiet moment only once a pause and two bursts have passed.
constexpr auto ShortestPause = 10ms;
constexpr std::uint64_t MaxFramesWhileCatchingUp = 100000;

std::string StreamRequest(const std::string& lastEventId)
{
    std::string request = "GET /events/stream HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (!lastEventId.empty())
    {
        request += "Last-Event-ID: " + lastEventId + "\r\n";
    }
    return request + "\r\n";
}

// Opens a stream; null when the run ended first or the stream was refused. Each client holds one
// of the two places, so a refusal is a finding: the server must notice at once that this client
// dropped its previous stream, as a browser that reloads a page needs it to.
std::unique_ptr<RawClient> OpenStream(unsigned short port, const std::string& lastEventId, Findings& findings)
{
    if (findings.TimeIsUp())
    {
        return nullptr;
    }
    auto stream = std::make_unique<RawClient>(port);
    stream->Send(StreamRequest(lastEventId));
    if (ReadStreamAdmission(*stream))
    {
        return stream;
    }
    findings.Fail("a stream was refused although at most one other stream was open");
    return nullptr;
}

struct FrameCheck
{
    std::uint64_t epoch = 0;
    std::uint64_t last = 0; // 0 before the first frame
};

// Checks a frame against the one before it on the same stream and remembers it.
void Follow(FrameCheck& check, const StreamMessage& frame, Findings& findings, const char* who)
{
    if (check.last != 0 && frame.epoch != check.epoch)
    {
        findings.Fail(std::string(who) + ": the epoch changed from " + std::to_string(check.epoch) + " to " +
                      std::to_string(frame.epoch));
    }
    if (check.last != 0 && frame.seq != check.last + 1)
    {
        findings.Fail(std::string(who) + ": frame " + std::to_string(frame.seq) + " came after frame " +
                      std::to_string(check.last) + (frame.seq <= check.last ? " (a repetition)" : " (a gap)"));
    }
    check.epoch = frame.epoch;
    check.last = frame.seq;
    ++findings.streamFrames;
    findings.Saw(frame.seq);
}

// The first frame after reconnecting with the identifier of frame last. A client that had read
// everything resumes right after it; one dropped at any moment may find that the log has dropped
// the frames after it since; the missed-events comment says so, and comes only then.
void CheckResumption(std::uint64_t last, std::uint64_t first, bool missedEvents, bool caughtUp, Findings& findings)
{
    const std::string where = "reconnecting stream: resumed after " + std::to_string(last) + " with frame " +
                              std::to_string(first);
    if (caughtUp && (missedEvents || first != last + 1))
    {
        findings.Fail(where + (missedEvents ? " and a missed-events comment" : ""));
    }
    else if (missedEvents != (first > last + 1) || first <= last)
    {
        findings.Fail(where + (missedEvents ? " after" : " without") + " a missed-events comment");
    }
}

// Reads on until the stream has been quiet for a while (the game pauses between bursts): then the
// client holds every frame that the server has written.
void ReadUntilQuiet(RawClient& stream, FrameCheck& check, Findings& findings, const char* who)
{
    const auto started = std::chrono::steady_clock::now();
    std::uint64_t read = 0;
    for (; read < MaxFramesWhileCatchingUp; ++read)
    {
        if (findings.TimeIsUp())
        {
            return;
        }
        StreamMessage message{};
        try
        {
            message = ReadStreamMessage(stream, QuietTime);
        }
        catch (const MalformedMessage&)
        {
            throw;
        }
        catch (const std::runtime_error&)
        {
            return; // quiet
        }
        if (message.kind == StreamMessage::Kind::Frame)
        {
            Follow(check, message, findings, who);
        }
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    findings.Fail(std::string(who) + ": the stream was not quiet once in " + std::to_string(read) + " messages and " +
                  std::to_string(elapsed.count()) + " ms");
}
} // namespace

void ReadOneStreamThroughout(unsigned short port, Findings& findings)
{
    const char* const who = "continuous stream";
    try
    {
        const auto stream = OpenStream(port, "", findings);
        FrameCheck check;
        while (stream && !findings.TimeIsUp())
        {
            const StreamMessage message = ReadStreamMessage(*stream, StallTime);
            if (message.kind == StreamMessage::Kind::MissedEvents)
            {
                findings.Fail(std::string(who) + ": a missed-events comment on a stream that resumed nothing");
            }
            else if (message.kind == StreamMessage::Kind::Frame)
            {
                Follow(check, message, findings, who);
            }
        }
    }
    catch (const std::exception& error)
    {
        findings.Fail(std::string(who) + ": " + error.what());
    }
}

void ReconnectOverAndOver(unsigned short port, Findings& findings, std::uint32_t seed)
{
    const char* const who = "reconnecting stream";
    std::mt19937 random(seed);
    FrameCheck check;
    // How the last connection was dropped: after the client had read all that the server wrote, or
    // at any moment, when the frames still on their way may already have left the log.
    bool droppedCaughtUp = false;
    auto droppedAt = std::chrono::steady_clock::now();
    try
    {
        while (!findings.TimeIsUp())
        {
            const std::uint64_t resumedAfter = check.last;
            auto stream =
                OpenStream(port, resumedAfter != 0 ? std::to_string(check.epoch) + ":" + std::to_string(resumedAfter) : "", findings);
            if (!stream)
            {
                break;
            }
            check.last = 0; // a new connection: its frames follow each other from its first one
            bool missedEvents = false;
            const auto wanted = std::uniform_int_distribution<std::uint64_t>(1, MaxFramesPerConnection)(random);
            std::uint64_t read = 0;
            while (read < wanted && !findings.TimeIsUp())
            {
                const StreamMessage message = ReadStreamMessage(*stream, StallTime);
                if (message.kind == StreamMessage::Kind::MissedEvents)
                {
                    missedEvents = true;
                }
                if (message.kind != StreamMessage::Kind::Frame)
                {
                    continue;
                }
                if (read == 0 && resumedAfter != 0)
                {
                    // A client whose first frame came later than a pause after it left a quiet stream
                    // (the server may let a request wait a moment for its place) may find that the
                    // frames after its last one have left the log meanwhile, caught up or not.
                    const bool soon = std::chrono::steady_clock::now() - droppedAt < ShortestPause;
                    CheckResumption(resumedAfter, message.seq, missedEvents, droppedCaughtUp && soon, findings);
                }
                Follow(check, message, findings, who);
                ++read;
            }
            droppedCaughtUp = random() % 2 == 0;
            if (droppedCaughtUp)
            {
                ReadUntilQuiet(*stream, check, findings, who);
            }
            droppedAt = std::chrono::steady_clock::now();
            // Half the drops reset the connection, half close it in order.
            if (random() % 2 == 0)
            {
                stream->Reset();
            }
            stream.reset();
            ++findings.reconnects;
        }
    }
    catch (const std::exception& error)
    {
        findings.Fail(std::string(who) + ": " + error.what());
    }
}
