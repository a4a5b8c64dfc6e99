#include "ServerFixture.hpp"

#include <mod/EventLog.hpp>

#include <fmt/format.h>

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

    second.Reset();
    PushEvents(1, 1);
    ASSERT_TRUE(WaitForLine(logs, {RC::LogLevel::Verbose, L"[Tessmark] SSE client disconnected\n"}));
    RawClient& admitted = OpenStreamOnceAPlaceIsFree(std::chrono::seconds(5));
    ExpectFrames(admitted, 1, 1);
}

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
    // No event and no heartbeat comes to fail a write: the streams notice by watching their sockets.
    OpenStreamOnceAPlaceIsFree(std::chrono::seconds(2));
    EXPECT_TRUE(WaitForLinesContaining(logs, L"[Tessmark] SSE client disconnected\n", 2, std::chrono::seconds(2)));
    EXPECT_EQ(CountLinesContaining(logs, L"heartbeat"), 0U);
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
    RawClient& stream = OpenStream();
    EXPECT_EQ(NextMessage(stream, std::chrono::seconds(40)), ": heartbeat\n\n");
    PushEvents(1, 1);
    ExpectFrames(stream, 1, 1);
}
