#pragma once

#include <server/Asio.hpp>
#include <server/ConnectionQueue.hpp>
#include <server/HttpMessages.hpp>
#include <server/Route.hpp>

#include <boost/thread/thread.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>

// The management API server: one listener thread accepting on all IPv4 addresses, four workers
// serving one request per connection, at most two of them held by event streams at a time.
// Created on first use and never destroyed.
//
// Limits, so that clients cannot hold the server: a request must arrive in full within 10 s of its
// accept; a reply fails when the client takes nothing of it for 10 s, or has not taken all of it
// after 60 s; a stream message must go out within 30 s; input after a request is drained until the
// client is quiet for 200 ms, at most 2 s. At most 64 accepted connections wait for a worker; the
// listener keeps accepting past that by closing the oldest waiting connection that has sent
// nothing, and waits for a worker only while every waiting connection has sent something.
// Running short of descriptors, buffers or memory does not end the listener: it logs
// "Accept failed, retrying" once per episode (an episode ends after 5 s without such a failure),
// pauses 50 ms and accepts again. A stream request that finds both places taken has the streams
// look at their clients at once and waits up to 250 ms for a place before it is refused.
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
    // Accepts one connection into socket; false after a temporary failure, once paused.
    bool Accept(boost::asio::ip::tcp::acceptor& acceptor, boost::asio::ip::tcp::socket& socket);
    // Serves one accepted connection on a worker and closes it.
    void HandleSession(boost::asio::ip::tcp::socket socket, Clock::time_point acceptedAt);
    // The JSON reply's body; sets the reply's status and nothing else on it.
    std::string HandleRequest(HttpRequest request, HttpResponse& response);
    // Serves "/events/stream" until a write to the client fails.
    void HandleEventStream(boost::asio::ip::tcp::socket& socket, const HttpRequest& request);

    // Takes a stream place, waiting a short time for one when both are taken; active is the count
    // the last attempt read.
    bool AdmitStream(std::int32_t& active);
    // Takes a stream place if fewer than two are taken; active is the count the attempt read.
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
    // Accepted connections that no worker has taken yet; each has one task posted to the pool.
    ConnectionQueue waiting;
    // When the listener last met a temporary accept failure; the listener's alone.
    std::optional<Clock::time_point> lastAcceptFailure;
};
