// The readers of "?since=" and "Last-Event-ID" on arbitrary text: they never fail, and they read
// exactly what strtoull with base 10 reads, refusing what it refuses (no digits, out of range).
// "?since=" is also followed through the events route, which must answer with the events after
// the number read.
#include "FuzzCheck.hpp"

#include <mod/EventLog.hpp>
#include <server/LastEventId.hpp>
#include <server/NumberText.hpp>
#include <server/Route.hpp>

#include <boost/json/serialize.hpp>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace
{
constexpr std::uint64_t HeldEvents = 5;
constexpr std::string_view SinceKey = "?since=";

// What the C runtime reads; like the mod's readers, it ends at the first zero byte.
std::optional<std::uint64_t> Strtoull(std::string_view text)
{
    const std::string terminated(text);
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(terminated.c_str(), &end, 10);
    if (end == terminated.c_str() || errno == ERANGE)
    {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(value);
}

void CheckLastEventId(std::string_view value)
{
    const LastEventId id = ParseLastEventId(value);
    std::uint64_t epoch = 0;
    std::string_view seqText = value;
    if (const std::size_t colon = value.find(':'); colon != std::string_view::npos)
    {
        const std::optional<std::uint64_t> epochRead = Strtoull(value.substr(0, colon));
        if (!epochRead)
        {
            Require(id.epoch == 0 && !id.seq, "an unreadable epoch gives neither epoch nor sequence number");
            return;
        }
        epoch = *epochRead;
        seqText = value.substr(colon + 1);
    }
    Require(id.epoch == epoch, "the epoch before the colon reads as strtoull reads it");
    Require(id.seq == Strtoull(seqText), "the sequence number reads as strtoull reads it");
}

// The route answers GET "/events<suffix>" with the events after the number that follows the
// first "?since=" in the target; no such number, or 0, means all of them.
void CheckEventsRoute(std::string_view suffix)
{
    const std::string target = "/events" + std::string(suffix);
    EventsRoute route;
    const HttpRequest request{boost::beast::http::verb::get, target, 11};
    if (!route.Matches(request))
    {
        return;
    }
    std::uint64_t after = 0;
    if (const std::size_t key = target.find(SinceKey); key != std::string::npos)
    {
        after = Strtoull(std::string_view(target).substr(key + SinceKey.size())).value_or(0);
    }
    boost::beast::http::status status{};
    const boost::json::object reply = route.Handle(request, status);
    Require(status == boost::beast::http::status::ok, "GET on the events route succeeds");
    boost::beast::http::status textStatus{};
    Require(route.HandleText(request, textStatus) == boost::json::serialize(reply) && textStatus == status,
            "the reply joined from the events' texts is the serialized reply");
    const boost::json::array& events = reply.at("events").as_array();
    const std::uint64_t expected = after >= HeldEvents ? 0 : HeldEvents - after;
    Require(events.size() == expected, "the reply holds the events after the number read");
    if (!events.empty())
    {
        Require(events.front().at("_seq").as_uint64() == HeldEvents - expected + 1, "the first event follows it");
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    for (std::uint64_t i = 0; i < HeldEvents; ++i)
    {
        EventLog::GetInstance().Push({{"hook", "ServerAddPolicePlayer"}});
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Require(ReadUnsignedDecimal(text) == Strtoull(text), "the decimal reader agrees with strtoull");
    CheckLastEventId(text);
    CheckEventsRoute(text);
    return 0;
}
