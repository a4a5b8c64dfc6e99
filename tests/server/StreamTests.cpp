#include "ServerFixture.hpp"

#include <mod/EventLog.hpp>
#include <server/StreamTiming.hpp>

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace
{
std::uint64_t LogEpoch()
{
    return EventLog::GetInstance().GetEpoch();
}

void PushEvents(int first, int last)
{
    for (int n = first; n <= last; ++n)
    {
        EventLog::GetInstance().Push(TestEvent(n));
    }
}

std::string Frame(int n)
{
    return fmt::format("id: {}:{}\ndata: {}\n\n", LogEpoch(), n, StoredEventJson(n, static_cast<std::uint64_t>(n)));
}

std::string NextMessage(RawClient& stream, std::chrono::milliseconds timeout = std::chrono::seconds(5))
{
    return stream.ReadThrough("\n\n", timeout);
}

void ExpectFrames(RawClient& stream, int first, int last)
{
    for (int n = first; n <= last; ++n)
    {
        ASSERT_EQ(NextMessage(stream), Frame(n));
    }
}

LogLine Reconnecting(std::uint64_t seq)
{
    return {RC::LogLevel::Verbose, fmt::format(L"[Tessmark] SSE client reconnecting from seq {}\n", seq)};
}

const std::string Refusal =
    "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain\r\nContent-Length: 24\r\n\r\nToo many SSE connections";
} // namespace

TEST_F(ServerTest, StreamReplaysTheWholeLogWithoutLastEventId)
{
    PushEvents(1, 3);
    RawClient& stream = OpenStream();
    ExpectFrames(stream, 1, 3);
    EXPECT_TRUE(WaitForLine(logs, {RC::LogLevel::Verbose, L"[Tessmark] SSE client connected\n"}));
    EXPECT_EQ(CountLinesContaining(logs, L"reconnecting"), 0U);
}

TEST_F(ServerTest, StreamResumesAfterLastEventIdAndMarksMissedEvents)
{
    PushEvents(1, 300); // the log keeps 45 to 300
    RawClient& gap = OpenStream(fmt::format("Last-Event-ID: {}:42\r\n", LogEpoch()));
    EXPECT_EQ(NextMessage(gap), ": missed_events\n\n");
    ExpectFrames(gap, 45, 300);
    EXPECT_TRUE(WaitForLine(logs, Reconnecting(42)));

    RawClient& noGap = OpenStream("last-event-id: 44\r\n");
    ExpectFrames(noGap, 45, 46);
    EXPECT_TRUE(WaitForLine(logs, Reconnecting(44)));

    // Live events follow without a wait.
    PushEvents(301, 301);
    ExpectFrames(gap, 301, 301);
    EXPECT_EQ(CountLinesContaining(logs, L"mismatch"), 0U);
}

TEST_F(ServerTest, StreamFromAnotherEpochReplaysTheWholeLog)
{
    PushEvents(1, 300);
    const std::uint64_t otherEpoch = LogEpoch() - 3600;
    RawClient& stream = OpenStream(fmt::format("Last-Event-ID: {}:42\r\n", otherEpoch));
    ExpectFrames(stream, 45, 46);
    EXPECT_TRUE(WaitForLine(logs, Reconnecting(42)));
    EXPECT_TRUE(WaitForLine(
        logs, {RC::LogLevel::Verbose, fmt::format(L"[Tessmark] SSE client epoch mismatch. Expected {}, got {}. Resetting sequence to 0.\n",
                                                  LogEpoch(), otherEpoch)}));
}

TEST_F(ServerTest, StreamWithAnUnreadableIdReplaysTheWholeLogSilently)
{
    PushEvents(1, 2);
    RawClient& stream = OpenStream(fmt::format("Last-Event-ID: {}:x\r\n", LogEpoch()));
    ExpectFrames(stream, 1, 2);
    EXPECT_EQ(CountLinesContaining(logs, L"reconnecting"), 0U);
    EXPECT_EQ(CountLinesContaining(logs, L"mismatch"), 0U);
}

TEST_F(ServerTest, LiveEventReachesEveryStream)
{
    RawClient& first = OpenStream();
    RawClient& second = OpenStream();
    ASSERT_TRUE(WaitForLinesContaining(logs, L"SSE client connected", 2));
    PushEvents(1, 1);
    ExpectFrames(first, 1, 1);
    ExpectFrames(second, 1, 1);
}

TEST_F(ServerTest, ThirdStreamIsRefusedUntilOneEnds)
{
    OpenStream();
    RawClient& second = OpenStream();
    {
        RawClient third(port);
        third.Send("GET /events/stream HTTP/1.1\r\nHost: test\r\n\r\n");
        const RawClient::ReadResult refusal = third.ReadToEnd();
        EXPECT_EQ(refusal.bytes, Refusal);
        EXPECT_EQ(refusal.ending, RawClient::Ending::ClosedCleanly);
    }
    EXPECT_TRUE(WaitForLine(logs, {RC::LogLevel::Warning, L"[Tessmark] SSE connection rejected: 2 active (max 2)\n"}));
    EXPECT_EQ(CountLinesContaining(logs, L"disconnected"), 0U) << "the two live streams go on";

    second.Reset();
    PushEvents(1, 1);
    RawClient& admitted = OpenStream();
    ExpectFrames(admitted, 1, 1);
    EXPECT_TRUE(WaitForLine(logs, {RC::LogLevel::Verbose, L"[Tessmark] SSE client disconnected\n"}));
    EXPECT_EQ(CountLinesContaining(logs, L"rejected"), 1U);
}

// A page that reloads closes its stream and asks for a new one at once, and a browser that is
// refused does not try again: the new request must find the place of a client that has just left.
struct ReloadCase
{
    const char* name;
    void (RawClient::*leave)();
};

class ReloadedStreamTest : public ServerTest, public ::testing::WithParamInterface<ReloadCase>
{
};

TEST_P(ReloadedStreamTest, IsAdmittedAtOnceInPlaceOfTheStreamItLeft)
{
    PushEvents(1, 2);
    RawClient& staying = OpenStream();
    ExpectFrames(staying, 1, 2);
    RawClient* reloading = &OpenStream();
    ExpectFrames(*reloading, 1, 2);
    for (int reload = 1; reload <= 100 && !HasFailure(); ++reload)
    {
        SCOPED_TRACE(::testing::Message() << "reload " << reload);
        (reloading->*GetParam().leave)();
        reloading = &OpenStream();
        if (!HasFailure())
        {
            ExpectFrames(*reloading, 1, 2);
        }
    }
    EXPECT_EQ(CountLinesContaining(logs, L"rejected"), 0U);
    // The stream that stayed saw nothing of it.
    PushEvents(3, 3);
    ExpectFrames(staying, 3, 3);
}

INSTANTIATE_TEST_SUITE_P(Streams, ReloadedStreamTest,
                         ::testing::Values(ReloadCase{"ClosedInOrder", &RawClient::Close}, ReloadCase{"Reset", &RawClient::Reset}),
                         [](const ::testing::TestParamInfo<ReloadCase>& param) { return std::string(param.param.name); });

struct DepartureCase
{
    const char* name;
    bool resumeBeyondNewest; // an empty replay before the wait
};

class DepartedStreamTest : public ServerTest, public ::testing::WithParamInterface<DepartureCase>
{
};

TEST_P(DepartedStreamTest, QuietStreamsWhoseClientsLeftGiveBackTheirPlacesAtOnce)
{
    PushEvents(1, 2);
    const std::string resume = GetParam().resumeBeyondNewest ? fmt::format("Last-Event-ID: {}:1000\r\n", LogEpoch()) : "";
    RawClient& closing = OpenStream(resume);
    RawClient& resetting = OpenStream(resume);
    if (!GetParam().resumeBeyondNewest)
    {
        ExpectFrames(closing, 1, 2);
        ExpectFrames(resetting, 1, 2);
    }
    closing.Close();
    resetting.Reset();
    // No event and no heartbeat comes to fail a write: the streams notice by watching their
    // sockets, within a second or when woken by the request for a place.
    EXPECT_TRUE(WaitForLinesContaining(logs, L"[Tessmark] SSE client disconnected\n", 2));
    OpenStream();
    OpenStream();
    EXPECT_EQ(CountLinesContaining(logs, L"heartbeat"), 0U);
    EXPECT_EQ(CountLinesContaining(logs, L"rejected"), 0U);
}

INSTANTIATE_TEST_SUITE_P(Streams, DepartedStreamTest,
                         ::testing::Values(DepartureCase{"AfterReplay", false}, DepartureCase{"ResumedBeyondTheNewest", true}),
                         [](const ::testing::TestParamInfo<DepartureCase>& param) { return std::string(param.param.name); });

TEST_F(ServerTest, StreamIgnoresWhatItsClientSendsAfterTheRequest)
{
    RawClient& stream = OpenStream();
    stream.Send("GET /status HTTP/1.1\r\n\r\nmore");
    // Long enough for the stream to have looked at its socket while waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    PushEvents(1, 1);
    ExpectFrames(stream, 1, 1);
    EXPECT_EQ(CountLinesContaining(logs, L"disconnected"), 0U);
}

TEST_F(ServerTest, QuietStreamGetsAHeartbeatAfterThirtySeconds)
{
    // Before the request: the server cannot have begun the stream earlier.
    const auto requested = std::chrono::steady_clock::now();
    RawClient& stream = OpenStream();
    EXPECT_EQ(NextMessage(stream, std::chrono::seconds(60)), ": heartbeat\n\n");
    EXPECT_GE(std::chrono::steady_clock::now() - requested, std::chrono::seconds(30));
    PushEvents(1, 1);
    ExpectFrames(stream, 1, 1);
}

// The heartbeat is due a period after the stream's last message by the clock, however the wait
// until then is cut up: into looks at the client that do not divide the period, and by the wakes
// of requests refused while both places are taken.
struct HeartbeatCase
{
    const char* name;
    StreamTiming timing;
    bool refusedRequestsMeanwhile;
};

class HeartbeatTest : public ServerTest, public ::testing::WithParamInterface<HeartbeatCase>
{
};

TEST_P(HeartbeatTest, ComesAPeriodAfterTheLastMessage)
{
    using Clock = std::chrono::steady_clock;
    const HeartbeatCase& row = GetParam();
    // Room for a loaded machine to deliver a heartbeat late; counting whole looks is later still.
    const auto late = row.timing.heartbeat + std::chrono::milliseconds(1000);
    SetStreamTiming(row.timing);
    RawClient& stream = OpenStream();
    RawClient& other = OpenStream();
    const auto pushed = Clock::now();
    PushEvents(1, 1);
    ExpectFrames(stream, 1, 1);
    const auto framed = Clock::now();
    ExpectFrames(other, 1, 1);

    std::atomic<bool> heartbeatCame{false};
    std::thread knocking;
    if (row.refusedRequestsMeanwhile)
    {
        knocking = std::thread([&] {
            while (!heartbeatCame)
            {
                RawClient third(port);
                third.Send("GET /events/stream HTTP/1.1\r\nHost: test\r\n\r\n");
                EXPECT_EQ(third.ReadToEnd().bytes, Refusal);
            }
        });
    }
    const std::string first = NextMessage(stream, late + std::chrono::seconds(10));
    const auto firstCame = Clock::now();
    const std::string second = NextMessage(stream, late + std::chrono::seconds(10));
    const auto secondCame = Clock::now();
    heartbeatCame = true;
    if (knocking.joinable())
    {
        knocking.join();
        EXPECT_GT(CountLinesContaining(logs, L"rejected"), 0U);
    }

    EXPECT_EQ(first, ": heartbeat\n\n");
    EXPECT_EQ(second, ": heartbeat\n\n");
    // The server cannot have sent the frame before the push; a heartbeat arrives no sooner than it
    // was sent, so these hold on any machine.
    EXPECT_GE(firstCame - pushed, row.timing.heartbeat);
    EXPECT_LT(firstCame - framed, late);
    // The first heartbeat's delivery may have been slow where the second's was not.
    EXPECT_GE(secondCame - firstCame, row.timing.heartbeat - std::chrono::milliseconds(500));
    EXPECT_LT(secondCame - firstCame, late);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, HeartbeatTest,
    ::testing::Values(HeartbeatCase{"LooksThatDoNotDivideThePeriod", {std::chrono::milliseconds(2500), std::chrono::milliseconds(2000)}, false},
                      HeartbeatCase{"WokenByRefusedRequests", {std::chrono::milliseconds(2500), std::chrono::milliseconds(2000)}, true}),
    [](const ::testing::TestParamInfo<HeartbeatCase>& param) { return std::string(param.param.name); });
