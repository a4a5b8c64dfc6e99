#pragma once

#include <server/Asio.hpp>
#include <server/HttpMessages.hpp>
#include <server/Route.hpp>

#include <boost/thread/thread.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <string>

// The management API server: one listener thread accepting on all IPv4 addresses, four workers
// serving one request per connection, at most two of them held by event streams at a time.
// Created on first use and never destroyed.
class Webserver
{
public:
    static Webserver* GetInstance();

    Webserver(const Webserver&) = delete;
    Webserver& operator=(const Webserver&) = delete;

private:
    using Clock = std::chrono::steady_clock;
    struct ConnectionTask;

    Webserver();

    // The listener thread; returns only when setting up or accepting fails.
    void Run(unsigned short listenPort);
    // Serves one accepted connection on a worker and closes it.
    void HandleSession(boost::asio::ip::tcp::socket socket, Clock::time_point acceptedAt);
    // The JSON reply's body; sets the reply's status and nothing else on it.
    std::string HandleRequest(HttpRequest request, HttpResponse& response);
    // Serves "/events/stream" until a write to the client fails.
    void HandleEventStream(boost::asio::ip::tcp::socket& socket, const HttpRequest& request);

    // Takes a stream place if fewer than two are taken; active is the count the last attempt read.
    bool TryAdmitStream(std::int32_t& active);
    void ServeStream(boost::asio::ip::tcp::socket& socket, const HttpRequest& request);
    void RefuseStream(boost::asio::ip::tcp::socket& socket, std::int32_t active);
    void Reply(boost::asio::ip::tcp::socket& socket, const HttpRequest& request);

    std::wstring name;
    std::int32_t port;
    boost::thread listener;
    std::list<std::shared_ptr<Route>> routes;
    boost::asio::thread_pool pool;
    std::atomic<std::int32_t> activeStreams;
};
