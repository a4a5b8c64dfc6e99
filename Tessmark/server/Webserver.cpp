#include <server/Webserver.hpp>

#include <Portability.hpp>
#include <mod/EventLog.hpp>
#include <mod/TextConversion.hpp>
#include <server/AcceptErrors.hpp>
#include <server/ClientGone.hpp>
#include <server/DeadlineStream.hpp>
#include <server/ErrorText.hpp>
#include <server/PortSetting.hpp>

#include <DynamicOutput/Output.hpp>

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/serializer.hpp>
#include <boost/beast/http/write.hpp>

#include <array>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

namespace
{
constexpr int WorkerCount = 4;
constexpr std::int32_t MaxStreams = 2;
constexpr unsigned ReplyVersion = 11;
constexpr std::string_view StreamTarget = "/events/stream";
// A browser that reloads a page closes the page's stream and asks for a new one at once; the old
// stream is then woken to notice its client's close, and the new request may wait this long for
// its place, looking this often.
constexpr auto StreamPlaceWait = std::chrono::milliseconds(250);
constexpr auto StreamPlaceLookInterval = std::chrono::milliseconds(5);
constexpr std::size_t MaxWaitingConnections = 64;
constexpr auto AcceptRetryPause = std::chrono::milliseconds(50);
// Temporary accept failures closer together than this belong to one episode and one log line.
constexpr auto AcceptFailureEpisodeGap = std::chrono::seconds(5);

// With only four workers, a client that is idle or does not read must not keep one for long: it has
// this long from its accept to deliver its whole request.
constexpr auto RequestReadTime = std::chrono::seconds(10);
// A reply fails when the client takes none of it for this long, or has not taken all of it by the
// cap, so that a slow link gets a large reply in full while a trickling client still lets go.
constexpr auto ReplyIdleTime = std::chrono::seconds(10);
constexpr auto ReplyWriteCap = std::chrono::seconds(60);
// Input that followed the request is drained after the reply until the client has been quiet this
// long, and never for longer than the cap.
constexpr auto DrainQuietTime = std::chrono::milliseconds(200);
constexpr auto DrainCap = std::chrono::seconds(2);

void WriteReply(tcp::socket& socket, HttpResponse& response, bool headerOnly)
{
    DeadlineStream writer(socket, std::chrono::steady_clock::now() + ReplyWriteCap, ReplyIdleTime);
    if (headerOnly)
    {
        http::response_serializer<http::string_body> serializer{response};
        http::write_header(writer, serializer);
    }
    else
    {
        http::write(writer, response);
    }
}

// Closing a socket that still holds unread input makes the system reset the connection, which can
// destroy the reply before the client has read it. So when the client sent more than its request,
// the sending side is shut first (the client sees the reply end) and what still comes is discarded
// until the client falls quiet.
void DrainUnreadInput(tcp::socket& socket, const boost::beast::flat_buffer& buffer)
{
    boost::system::error_code error;
    if (buffer.size() == 0 && socket.available(error) == 0)
    {
        return;
    }
    socket.shutdown(tcp::socket::shutdown_send, error);
    DeadlineStream drain(socket, std::chrono::steady_clock::now() + DrainCap, DrainQuietTime);
    std::array<char, 4096> discarded{};
    while (!error)
    {
        drain.read_some(asio::buffer(discarded), error);
    }
}
} // namespace

// What the listener posts to the pool for each connection it adds to the queue: the worker takes
// the oldest waiting connection, which is not always that one.
struct Webserver::ConnectionTask
{
    Webserver* server;

    void operator()() const
    {
        // A worker gives way to the game's threads from its first connection on. Done here, not by
        // tasks posted at start-up that wait for each other: a pool may run fewer of them at once.
        static thread_local const bool lowered = (Portable::LowerCurrentThreadPriority(), true);
        static_cast<void>(lowered);
        if (std::optional<ConnectionQueue::Connection> connection = server->waiting.Take())
        {
            server->HandleSession(std::move(connection->socket), connection->acceptedAt);
        }
    }
};

Webserver* Webserver::GetInstance()
{
    // Never deleted: the detached listener and the workers use it until the process ends.
    static Webserver* const instance = new Webserver();
    return instance;
}

Webserver::Webserver()
    : name(L"Tessmark"), port(DefaultPort), pool(WorkerCount), activeStreams(0), waiting(MaxWaitingConnections)
{
    port = PortFromSetting(std::getenv("MOD_MANAGEMENT_PORT"));
    routes.push_back(std::make_shared<EventsRoute>());
    listener = boost::thread(&Webserver::Run, this, ListenPortFor(port));
    listener.detach();
    try
    {
        RC::Output::send<RC::LogLevel::Verbose>(L"[{}] API server listening at {}\n", name, port);
    }
    catch (...)
    {
        // The listener already runs on this object, so the constructor must not fail from here on.
    }
}

void Webserver::Run(unsigned short listenPort)
{
    Portable::LowerCurrentThreadPriority();
    try
    {
        // Every connection task holds the context too: it lives until the last socket made on it is
        // closed, even when the listener has failed meanwhile.
        const auto context = std::make_shared<asio::io_context>();
        tcp::acceptor acceptor(*context);
        acceptor.open(tcp::v4());
        acceptor.set_option(Portable::ListenerAddressUse{});
        acceptor.bind(tcp::endpoint(asio::ip::address_v4::any(), listenPort));
        acceptor.listen(asio::socket_base::max_listen_connections);
        for (;;)
        {
            tcp::socket socket(*context);
            if (Accept(acceptor, socket) && waiting.Add({context, std::move(socket), Clock::now()}))
            {
                asio::post(pool, ConnectionTask{this});
            }
        }
    }
    catch (const std::exception& error)
    {
        RC::Output::send<RC::LogLevel::Error>(L"[{}] Unexpected server failure: {}\n", name, ErrorTextToWide(error.what()));
    }
}

bool Webserver::Accept(tcp::acceptor& acceptor, tcp::socket& socket)
{
    boost::system::error_code error;
    acceptor.accept(socket, error);
    if (!error)
    {
        return true;
    }
    if (!IsTemporaryAcceptError(error))
    {
        // As the throwing accept reports it.
        throw boost::system::system_error(error, "accept");
    }
    const Clock::time_point now = Clock::now();
    if (!lastAcceptFailure || now - *lastAcceptFailure >= AcceptFailureEpisodeGap)
    {
        RC::Output::send<RC::LogLevel::Warning>(L"[{}] Accept failed, retrying: {}\n", name, ErrorTextToWide(error.message().c_str()));
    }
    lastAcceptFailure = now;
    std::this_thread::sleep_for(AcceptRetryPause);
    return false;
}

void Webserver::HandleSession(tcp::socket socket, Clock::time_point acceptedAt)
{
    try
    {
        socket.non_blocking(true);
        boost::beast::flat_buffer buffer;
        HttpRequest request;
        DeadlineStream reader(socket, acceptedAt + RequestReadTime);
        http::read(reader, buffer, request);

        const std::wstring target = ToWide(std::string(request.target()));
        const std::wstring method = ToWide(std::string(request.method_string()));
        RC::Output::send<RC::LogLevel::Verbose>(L"[{}] Processing {} request {}\n", name, method, target);

        if (request.method() == http::verb::get && request.target() == StreamTarget)
        {
            std::int32_t active = 0;
            if (AdmitStream(active))
            {
                ServeStream(socket, request);
            }
            else
            {
                RefuseStream(socket, active);
                DrainUnreadInput(socket, buffer);
            }
        }
        else
        {
            Reply(socket, request);
            DrainUnreadInput(socket, buffer);
        }
    }
    catch (const boost::system::system_error& error)
    {
        if (!IsClientGone(error.code()))
        {
            RC::Output::send<RC::LogLevel::Warning>(L"[{}] Connection error: {}\n", name, ErrorTextToWide(error.code().message().c_str()));
        }
    }
    catch (const std::exception& error)
    {
        RC::Output::send<RC::LogLevel::Error>(L"[{}] Connection handler error: {}\n", name, ErrorTextToWide(error.what()));
    }
    boost::system::error_code ignored;
    socket.close(ignored);
}

bool Webserver::AdmitStream(std::int32_t& active)
{
    const Clock::time_point giveUpAt = Clock::now() + StreamPlaceWait;
    for (;;)
    {
        active = activeStreams.load();
        if (TryAdmitStream(active))
        {
            return true;
        }
        if (Clock::now() >= giveUpAt)
        {
            return false;
        }
        // Repeated, since a stream that was writing when woken waits again without looking.
        EventLog::GetInstance().WakeReaders();
        std::this_thread::sleep_for(StreamPlaceLookInterval);
    }
}

bool Webserver::TryAdmitStream(std::int32_t& active)
{
    while (active < MaxStreams)
    {
        if (activeStreams.compare_exchange_weak(active, active + 1))
        {
            return true;
        }
    }
    return false;
}

void Webserver::ServeStream(tcp::socket& socket, const HttpRequest& request)
{
    try
    {
        HandleEventStream(socket, request);
    }
    catch (...)
    {
        // A stream ends quietly however it ends.
    }
    activeStreams.fetch_sub(1);
}

void Webserver::RefuseStream(tcp::socket& socket, std::int32_t active)
{
    RC::Output::send<RC::LogLevel::Warning>(L"[{}] SSE connection rejected: {} active (max {})\n", name, active, MaxStreams);
    HttpResponse response{http::status::service_unavailable, ReplyVersion};
    response.set(http::field::content_type, "text/plain");
    response.body() = "Too many SSE connections";
    response.prepare_payload();
    WriteReply(socket, response, false);
}

void Webserver::Reply(tcp::socket& socket, const HttpRequest& request)
{
    HttpResponse response{http::status::ok, ReplyVersion};
    std::string body = HandleRequest(request, response);
    response.body() = std::move(body);
    response.set(http::field::content_type, "application/json");
    response.prepare_payload();
    // A HEAD reply announces the body's length but carries no body.
    WriteReply(socket, response, request.method() == http::verb::head);
}
