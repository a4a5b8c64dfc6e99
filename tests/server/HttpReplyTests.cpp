/*
 * Drives the server through whole HTTP exchanges and compares every byte of each reply: status
 * line, Content-Type, Content-Length and body, and also the log line each request produces.
 * Request wraps a request line with a Host header and the blank line that ends the headers. The
 * fixture's JsonReply frames a body, and NotFound and NotAllowed fill in the error texts. Events
 * are pushed straight into the EventLog singleton, so expected sequence numbers start at 1 only
 * because SetUp demands an empty log in each case's process.
 */
#include "ServerFixture.hpp"

#include <mod/EventLog.hpp>

#include <fmt/format.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr std::string_view StatusBody = R"({"message":"mods management server is running"})";

// Builds the reply body for a list of sequence numbers. Event n was pushed as TestEvent(n) and
// stored with sequence n in a fresh log, so both arguments to StoredEventJson are the same number.
// The numbers given are distinct, so only the first skips the comma. An empty list never enters
// the loop and yields {"events":[]}.
std::string EventsBody(const std::vector<int>& seqs)
{
    std::string body = R"({"events":[)";
    for (const int seq : seqs)
    {
        if (seq != seqs.front())
        {
            body += ',';
        }
        body += StoredEventJson(seq, static_cast<std::uint64_t>(seq));
    }
    return body + "]}";
}

// Pushes TestEvent(1) through TestEvent(count) in order, so in an empty log they take sequences 1
// to count.
void PushEvents(int count)
{
    for (int n = 1; n <= count; ++n)
    {
        EventLog::GetInstance().Push(TestEvent(n));
    }
}

// One row: the raw request, the exact reply expected, and the text that follows "Processing " in
// the verbose log line.
struct ExchangeCase
{
    const char* name;
    std::string request;
    std::string reply;
    std::wstring processingLine;
};

std::string Request(std::string_view requestLine)
{
    return fmt::format("{}\r\nHost: test\r\n\r\n", requestLine);
}

std::string NotFound(std::string_view what)
{
    return JsonReply("HTTP/1.1 404 Not Found", fmt::format(R"({{"error":"Route not found: {}"}})", what));
}

// A HEAD reply keeps the Content-Length of the body it leaves out, so withBody is false only for
// HEAD.
std::string NotAllowed(std::string_view method, bool withBody = true)
{
    return JsonReply("HTTP/1.1 405 Method Not Allowed",
                     fmt::format(R"({{"error":"Method {} not allowed for /events"}})", method), withBody);
}
} // namespace

TEST_F(ServerTest, EveryReplyCarriesExactlyItsStatusTypeLengthAndBody)
{
    const std::string status = JsonReply("HTTP/1.1 200 OK", StatusBody);
    // The rows show that /status answers every method. A query or a trailing slash makes any route
    // a 404. /events refuses other methods with 405 before its query is looked at.
    const std::vector<ExchangeCase> cases = {
        {"status", Request("GET /status HTTP/1.1"), status, L"GET request /status"},
        {"status for any method", Request("DELETE /status HTTP/1.1"), status, L"DELETE request /status"},
        {"HTTP/1.0 gets an HTTP/1.1 reply", Request("GET /status HTTP/1.0"), status, L"GET request /status"},
        {"HEAD announces the length without the body", Request("HEAD /status HTTP/1.1"),
         JsonReply("HTTP/1.1 200 OK", StatusBody, false), L"HEAD request /status"},
        {"status with a query", Request("GET /status?x=1 HTTP/1.1"), NotFound("GET /status?x=1"), L"GET request /status?x=1"},
        {"status with a slash", Request("GET /status/ HTTP/1.1"), NotFound("GET /status/"), L"GET request /status/"},
        {"unknown target", Request("GET /nothing?a=b HTTP/1.1"), NotFound("GET /nothing?a=b"), L"GET request /nothing?a=b"},
        {"events with a slash", Request("GET /events/ HTTP/1.1"), NotFound("GET /events/"), L"GET request /events/"},
        {"events with a suffix", Request("GET /eventsX HTTP/1.1"), NotFound("GET /eventsX"), L"GET request /eventsX"},
        {"event", Request("GET /event HTTP/1.1"), NotFound("GET /event"), L"GET request /event"},
        {"stream with a query", Request("GET /events/stream?x=1 HTTP/1.1"), NotFound("GET /events/stream?x=1"),
         L"GET request /events/stream?x=1"},
        {"stream posted", Request("POST /events/stream HTTP/1.1"), NotFound("POST /events/stream"),
         L"POST request /events/stream"},
        {"lower-case method is a token of its own", Request("get /events/stream HTTP/1.1"), NotFound("get /events/stream"),
         L"get request /events/stream"},
        {"events posted", Request("POST /events HTTP/1.1"), NotAllowed("POST"), L"POST request /events"},
        {"method before query", Request("POST /events?since=3 HTTP/1.1"), NotAllowed("POST"), L"POST request /events?since=3"},
        {"unknown method", Request("BREW /events HTTP/1.1"), NotAllowed("BREW"), L"BREW request /events"},
        {"HEAD on events", Request("HEAD /events HTTP/1.1"), NotAllowed("HEAD", false), L"HEAD request /events"},
    };
    for (const ExchangeCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Exchange(row.request), row.reply);
        EXPECT_TRUE(WaitForLine(logs, {RC::LogLevel::Verbose, L"[Tessmark] Processing " + row.processingLine + L"\n"}));
    }
}

TEST_F(ServerTest, EventsReplyHoldsTheLoggedEventsOldestFirst)
{
    // An empty log still yields an events array, empty. After two pushes the events come back as
    // sequences 1 and 2 in push order.
    EXPECT_EQ(Exchange(Request("GET /events HTTP/1.1")), JsonReply("HTTP/1.1 200 OK", R"({"events":[]})"));
    PushEvents(2);
    EXPECT_EQ(Exchange(Request("GET /events HTTP/1.1")), JsonReply("HTTP/1.1 200 OK", EventsBody({1, 2})));
}

TEST_F(ServerTest, CurlReadsTheStatusReply)
{
    // With --include, curl prints the status line and headers, so a real client must see the same
    // bytes that Exchange does.
    EXPECT_EQ(RunCurl(fmt::format("--include http://127.0.0.1:{}/status", port)), JsonReply("HTTP/1.1 200 OK", StatusBody));
}

TEST_F(ServerTest, SinceSelectsTheEventsAfterTheNumberRead)
{
    // Each row is the text after /events and the sequences expected. since is read like
    // ReadUnsignedDecimal: '-1' wraps to the largest value and returns nothing,
    // '18446744073709551616' overflows and returns all, '5abc' and '5&limit=2' stop after the 5,
    // and '%33' is not percent-decoded. It is honoured only right after a '?': '?x=1&since=5'
    // returns all, yet '?a=1?since=2' returns 3 to 6.
    PushEvents(6);
    const std::vector<int> all{1, 2, 3, 4, 5, 6};
    struct SinceCase
    {
        const char* query;
        std::vector<int> seqs;
    };
    const std::vector<SinceCase> cases = {
        {"", all},
        {"?", all},
        {"?since=0", all},
        {"?since=3", {4, 5, 6}},
        {"?since=6", {}},
        {"?since=", all},
        {"?since=abc", all},
        {"?since=%33", all},
        {"?since=18446744073709551615", {}},
        {"?since=18446744073709551616", all},
        {"?since=5abc", {6}},
        {"?since=5&limit=2", {6}},
        {"?since=+4", {5, 6}},
        {"?since=-1", {}},
        {"?x=1&since=5", all},
        {"?a=1?since=2", {3, 4, 5, 6}},
    };
    for (const SinceCase& row : cases)
    {
        SCOPED_TRACE(row.query);
        // The URL is single-quoted because RunCurl runs curl through a shell, where ? and & would
        // otherwise be interpreted.
        EXPECT_EQ(RunCurl(fmt::format("'http://127.0.0.1:{}/events{}'", port, row.query)), EventsBody(row.seqs));
    }
}

TEST_F(ServerTest, PipelinedRequestsGetTheFirstReplyWholeAndAnOrderlyClose)
{
    // The second request is long enough that part of it is still unread when the first is answered.
    const std::string twoRequests =
        Request("GET /status HTTP/1.1") + "GET /events HTTP/1.1\r\nX-Filler: " + std::string(4000, 'f') + "\r\n\r\n";
    // Only the first request is answered, then the connection closes cleanly, which Exchange
    // checks. Just one Processing line is logged, so the second request is never handled.
    EXPECT_EQ(Exchange(twoRequests), JsonReply("HTTP/1.1 200 OK", StatusBody));
    EXPECT_EQ(CountLinesContaining(logs, L"Processing"), 1U);
}

TEST_F(ServerTest, ReplyIsNotLostWhenTheClientSentMoreThanItsBody)
{
    // Content-Length covers only "hello", so 100000 more bytes are still unread when the reply
    // goes out. Exchange still requires the whole 405 reply followed by a clean close, not a
    // reset.
    const std::string request = "POST /events HTTP/1.1\r\nHost: test\r\nContent-Length: 5\r\n\r\nhello" + std::string(100000, 'x');
    EXPECT_EQ(Exchange(request), NotAllowed("POST"));
}

TEST_F(ServerTest, ClientsQuietAfterSendingMoreThanTheirRequestHoldNoWorkerForLong)
{
    // Each is drained after its reply; if each held its worker for the whole 2 s drain cap, the
    // request behind them would wait three rounds of it (6 s). The 4 s allowed leaves room for a
    // loaded machine, and for wine, while still telling the two apart.
    std::vector<std::unique_ptr<RawClient>> lingering;
    for (int n = 0; n < 12; ++n)
    {
        // The twelve clients stay open until the client behind them has been answered. Each sends
        // 2 extra bytes after its request and nothing more.
        lingering.push_back(std::make_unique<RawClient>(port));
        lingering.back()->Send(Request("GET /status HTTP/1.1") + "zz");
    }
    RawClient behind(port);
    behind.Send(Request("GET /status HTTP/1.1"));
    const RawClient::ReadResult reply = behind.ReadToEnd(std::chrono::seconds(4));
    EXPECT_EQ(reply.bytes, JsonReply("HTTP/1.1 200 OK", StatusBody));
    EXPECT_EQ(reply.ending, RawClient::Ending::ClosedCleanly);
    for (const auto& client : lingering)
    {
        // Each lingering client still receives its whole reply once it finally reads.
        EXPECT_EQ(client->ReadToEnd().bytes, JsonReply("HTTP/1.1 200 OK", StatusBody));
    }
}
