#include <server/Webserver.hpp>

#include <mod/EventLog.hpp>
#include <server/ChunkedSend.hpp>
#include <server/ClientDeparture.hpp>
#include <server/DeadlineStream.hpp>
#include <server/EventFrame.hpp>
#include <server/LastEventId.hpp>
#include <server/StreamTiming.hpp>

#include <DynamicOutput/Output.hpp>

#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/serializer.hpp>
#include <boost/beast/http/write.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace http = boost::beast::http;
using tcp = boost::asio::ip::tcp;

std::string EventFrame(std::uint64_t epoch, const EventRecord& record)
{
    // The event's text is serialized once and shared by every stream and by "/events".
    const std::string& text = record.Text();
    std::string frame = "id: " + std::to_string(epoch) + ":" + std::to_string(record.seq) + "\ndata: ";
    frame.reserve(frame.size() + text.size() + 2);
    frame.append(text).append("\n\n");
    return frame;
}

namespace
{
// A message the client does not take within this time counts as a failed write: a client that
// stopped reading must not hold its worker and its stream place for good.
constexpr auto MessageSendTime = std::chrono::seconds(30);
constexpr std::string_view MissedEventsComment = ": missed_events\n\n";
constexpr std::string_view HeartbeatComment = ": heartbeat\n\n";

bool Send(tcp::socket& socket, std::string_view message)
{
    DeadlineStream stream(socket, std::chrono::steady_clock::now() + MessageSendTime);
    return SendInChunks(stream, message);
}

void WriteStreamHeader(tcp::socket& socket)
{
    http::response<http::empty_body> header{http::status::ok, 11};
    header.set(http::field::content_type, "text/event-stream");
    header.set(http::field::cache_control, "no-cache");
    header.set("X-Accel-Buffering", "no");
    http::response_serializer<http::empty_body> serializer{header};
    DeadlineStream stream(socket, std::chrono::steady_clock::now() + MessageSendTime);
    http::write_header(stream, serializer);
}
} // namespace

void Webserver::HandleEventStream(tcp::socket& socket, const HttpRequest& request)
{
    RC::Output::send<RC::LogLevel::Verbose>(L"[{}] SSE client connected\n", name);
    WriteStreamHeader(socket);
    const std::uint64_t epoch = EventLog::GetInstance().GetEpoch();

    // Where to resume. An identifier that cannot be read means the whole log; an epoch read before
    // the failure still counts for the epoch test.
    std::uint64_t epochRead = 0;
    std::uint64_t seqRead = 0;
    try
    {
        const auto field = request.find("Last-Event-ID");
        if (field != request.end())
        {
            const LastEventId id = ParseLastEventId(field->value());
            epochRead = id.epoch;
            if (id.seq)
            {
                RC::Output::send<RC::LogLevel::Verbose>(L"[{}] SSE client reconnecting from seq {}\n", name, *id.seq);
                seqRead = *id.seq;
            }
        }
    }
    catch (...)
    {
        // Nothing read: the whole log.
    }
    std::uint64_t resumeSeq = seqRead;
    if (epochRead != 0 && epochRead != epoch)
    {
        RC::Output::send<RC::LogLevel::Verbose>(L"[{}] SSE client epoch mismatch. Expected {}, got {}. Resetting sequence to 0.\n", name, epoch, epochRead);
        resumeSeq = 0;
    }

    const std::vector<EventRecord> replay = EventLog::GetInstance().Since(resumeSeq);
    std::uint64_t lastSent = resumeSeq;
    if (resumeSeq != 0 && !replay.empty() && replay.front().seq > resumeSeq + 1 && !Send(socket, MissedEventsComment))
    {
        return;
    }
    for (const EventRecord& record : replay)
    {
        if (!Send(socket, EventFrame(epoch, record)))
        {
            RC::Output::send<RC::LogLevel::Verbose>(L"[{}] SSE client disconnected during replay\n", name);
            return;
        }
        lastSent = record.seq;
    }

    // A waiting stream looks at its client between events, so that a client that left gives back
    // its place within a look rather than at the next failing write; the server also wakes it to
    // look when another client asks for a place. Neither moves the heartbeat, which is due by the
    // clock, however often the wait was cut short.
    const StreamTiming timing = CurrentStreamTiming();
    Clock::time_point heartbeatDue = Clock::now() + timing.heartbeat;
    for (;;)
    {
        const std::vector<EventRecord> fresh =
            EventLog::GetInstance().WaitSince(lastSent, std::min(heartbeatDue, Clock::now() + timing.clientCheck));
        if (fresh.empty())
        {
            if (ClientHasLeft(socket))
            {
                RC::Output::send<RC::LogLevel::Verbose>(L"[{}] SSE client disconnected\n", name);
                return;
            }
            if (Clock::now() < heartbeatDue)
            {
                continue;
            }
            if (!Send(socket, HeartbeatComment))
            {
                RC::Output::send<RC::LogLevel::Verbose>(L"[{}] SSE client disconnected during heartbeat\n", name);
                return;
            }
        }
        for (const EventRecord& record : fresh)
        {
            if (!Send(socket, EventFrame(epoch, record)))
            {
                RC::Output::send<RC::LogLevel::Verbose>(L"[{}] SSE client disconnected\n", name);
                return;
            }
            lastSent = record.seq;
        }
        heartbeatDue = Clock::now() + timing.heartbeat;
    }
}
