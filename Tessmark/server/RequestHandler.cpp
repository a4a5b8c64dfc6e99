/*
 * Answers an ordinary request. The first route whose Matches accepts it writes the body and the
 * status. Otherwise "/status" gets a running message and any other target gets a 404 JSON error.
 */
#include <server/Webserver.hpp>

#include <boost/json/serialize.hpp>
#include <fmt/format.h>

#include <string_view>

namespace http = boost::beast::http;

namespace
{
constexpr std::string_view StatusTarget = "/status";
} // namespace

std::string Webserver::HandleRequest(HttpRequest request, HttpResponse& response)
{
    http::status status = http::status::ok;
    for (const std::shared_ptr<Route>& listed : routes)
    {
        const std::shared_ptr<Route> route = listed; // held for the calls
        if (route->Matches(request))
        {
            // Status starts as ok, so a route that leaves it unchanged replies 200.
            std::string reply = route->HandleText(request, status);
            response.result(status);
            return reply;
        }
    }
    boost::json::object reply;
    const std::string_view target = request.target();
    // Only the exact target matches, and no method is checked: a POST to "/status" also gets the
    // message.
    if (target == StatusTarget)
    {
        reply["message"] = "mods management server is running";
    }
    else
    {
        reply["error"] = fmt::format("Route not found: {} {}", std::string_view(request.method_string()), target);
        status = http::status::not_found;
    }
    response.result(status);
    return boost::json::serialize(reply);
}
