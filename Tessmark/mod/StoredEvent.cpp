#include <mod/StoredEvent.hpp>

#include <boost/json/serialize.hpp>

#include <utility>

namespace
{
boost::json::object Numbered(boost::json::object event, std::uint64_t seq)
{
    event["_seq"] = seq;
    return event;
}
} // namespace

StoredEvent::StoredEvent(boost::json::object event, std::uint64_t seq) : object(Numbered(std::move(event), seq))
{
}

const std::string& StoredEvent::Text() const
{
    std::call_once(serialized, [this] { text = boost::json::serialize(object); });
    return text;
}
