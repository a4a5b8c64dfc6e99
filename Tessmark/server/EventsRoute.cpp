/*
 * Serves the captured events as JSON. Matches picks the paths, RequestedAfter reads the "?since="
 * number, Handle builds an object, and HandleText joins the events' stored texts into the same
 * bytes without building one. For any method but GET, HandleText falls back to Route::HandleText,
 * which calls Handle and so gets its 405 reply.
 */
#include <server/Route.hpp>

#include <mod/EventLog.hpp>
#include <server/NumberText.hpp>

#include <boost/json/array.hpp>
#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace http = boost::beast::http;

namespace
{
constexpr std::string_view EventsPath = "/events";
constexpr std::string_view EventsQueryStart = "/events?";
constexpr std::string_view SinceKey = "?since=";

// The sequence number the client wants the events after; empty when it wants them all
// (no "?since=", the value 0, or a value that cannot be read).
std::optional<std::uint64_t> RequestedAfter(std::string_view target)
{
    // The key is looked for with its "?", so only a first query parameter is found:
    // "/events?a=1&since=5" gets all events.
    const std::size_t key = target.find(SinceKey);
    if (key == std::string_view::npos)
    {
        return std::nullopt;
    }
    // Reading stops at the first non-digit as strtoull does, so "?since=12&x=1" reads 12.
    const std::optional<std::uint64_t> after = ReadUnsignedDecimal(target.substr(key + SinceKey.size()));
    // A value that cannot be read is already empty; this makes 0 empty as well.
    if (after == std::uint64_t{0})
    {
        return std::nullopt;
    }
    return after;
}

boost::json::array EventsAfter(std::uint64_t after)
{
    boost::json::array events;
    for (const EventRecord& record : EventLog::GetInstance().Since(after))
    {
        events.emplace_back(record.Copy());
    }
    return events;
}

// {"events":[...]} exactly as boost::json::serialize writes it, from the events' own texts.
std::string EventsReplyText(const std::vector<EventRecord>& records)
{
    constexpr std::string_view Start = R"({"events":[)";
    constexpr std::string_view End = "]}";
    // One byte per record covers the commas, which are one fewer than the records, so the reserve
    // is at most one byte over.
    std::size_t size = Start.size() + records.size() + End.size();
    for (const EventRecord& record : records)
    {
        size += record.Text().size();
    }
    std::string text;
    text.reserve(size);
    text.append(Start);
    for (const EventRecord& record : records)
    {
        // Compares addresses, not contents, so only the first record goes without a leading comma
        // even when two texts are equal.
        if (&record != &records.front())
        {
            text.push_back(',');
        }
        text.append(record.Text());
    }
    text.append(End);
    return text;
}
} // namespace

bool EventsRoute::Matches(HttpRequest request)
{
    const std::string_view target = request.target();
    return target == EventsPath || target.starts_with(EventsQueryStart);
}

boost::json::object EventsRoute::Handle(HttpRequest request, http::status& status)
{
    boost::json::object reply;
    if (request.method() != http::verb::get)
    {
        status = http::status::method_not_allowed;
        reply["error"] = fmt::format("Method {} not allowed for /events", std::string_view(request.method_string()));
        return reply;
    }
    const std::optional<std::uint64_t> after = RequestedAfter(request.target());
    // With no number the log's own array is used; with one, each event after it is copied in.
    reply["events"] = after ? EventsAfter(*after) : EventLog::GetInstance().ToJsonArray();
    status = http::status::ok;
    return reply;
}

std::string EventsRoute::HandleText(HttpRequest request, http::status& status)
{
    if (request.method() != http::verb::get)
    {
        return Route::HandleText(std::move(request), status);
    }
    // No number read means all events, as for Handle.
    const std::optional<std::uint64_t> after = RequestedAfter(request.target());
    status = http::status::ok;
    return EventsReplyText(EventLog::GetInstance().Since(after.value_or(0)));
}
