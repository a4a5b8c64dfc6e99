#pragma once

#include <server/HttpMessages.hpp>

#include <boost/beast/http/status.hpp>
#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>

#include <string>
#include <utility>

// One answer of the management API. The server asks its routes in order; the first that matches
// a request answers it. Each call gets a copy of the request of its own.
class Route
{
public:
    virtual ~Route() = default;

    virtual bool Matches(HttpRequest /*request*/) { return false; }
    // The reply body; the route may set the status.
    virtual boost::json::object Handle(HttpRequest /*request*/, boost::beast::http::status& /*status*/) { return {}; }
    // The reply body as the server sends it: Handle's reply, serialized. A route may build the same
    // bytes without building the object.
    virtual std::string HandleText(HttpRequest request, boost::beast::http::status& status)
    {
        return boost::json::serialize(Handle(std::move(request), status));
    }
};

// "/events" and "/events?...": the captured events, all of them or those after "?since=".
class EventsRoute final : public Route
{
public:
    bool Matches(HttpRequest request) override;
    boost::json::object Handle(HttpRequest request, boost::beast::http::status& status) override;
    // For GET, the reply joined from the events' shared texts, with no copy of an event.
    std::string HandleText(HttpRequest request, boost::beast::http::status& status) override;
};
