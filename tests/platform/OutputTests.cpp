/*
 * Checks that RC::Output::send formats wide text and integer arguments and keeps each line's log
 * level. It also checks that lines from several threads all arrive in each sender's order, using
 * ScopedLogCapture to collect them. CapturingDevice is tested on its own to show that it keeps
 * only the newest lines within both a line-count bound and a size bound. The Output fixture
 * switches stdout echo off for each test and back on afterwards.
 */
#include <DynamicOutput/Output.hpp>
#include <StandIn/LogCapture.hpp>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace
{
using RC::StandIn::CapturingDevice;
using RC::StandIn::LogLine;
using RC::StandIn::ScopedLogCapture;

class Output : public testing::Test
{
protected:
    Output() { RC::StandIn::SetStdoutEcho(false); }
    ~Output() override { RC::StandIn::SetStdoutEcho(true); }
};

TEST_F(Output, FormatsWideTextAndIntegersAndKeepsTheLevel)
{
    ScopedLogCapture capture;
    RC::Output::send<RC::LogLevel::Verbose>(L"Registered hook for {} with IDs ({}, {})", std::wstring(L"/Script/A:B"),
                                            7, -8);
    // The largest uint64 value shows that formatting does not pass the argument through a signed
    // type.
    RC::Output::send<RC::LogLevel::Warning>(L"count {}\n", std::uint64_t{18446744073709551615U});
    // With no arguments the braces stay literal, and a trailing newline is kept as part of the
    // line's text.
    RC::Output::send<RC::LogLevel::Error>(L"no arguments: {} stays\n");
    // The capture records levels as numbers: here Verbose arrives as 2, Warning as 3 and Error as
    // 4.
    EXPECT_EQ(capture.Lines(), (std::vector<LogLine>{{2, L"Registered hook for /Script/A:B with IDs (7, -8)"},
                                                     {3, L"count 18446744073709551615\n"},
                                                     {4, L"no arguments: {} stays\n"}}));
}

TEST_F(Output, ConcurrentSendersLoseNoLineAndKeepEachSendersOrder)
{
    constexpr int senders = 4;
    constexpr int linesEach = 500;
    ScopedLogCapture capture;
    std::vector<std::thread> threads;
    for (int sender = 0; sender < senders; ++sender)
    {
        threads.emplace_back([sender] {
            for (int line = 0; line < linesEach; ++line)
            {
                RC::Output::send<RC::LogLevel::Normal>(L"{} {}", sender, line);
            }
        });
    }
    for (auto& thread : threads)
    {
        thread.join();
    }
    const auto lines = capture.Lines();
    // 4 senders times 500 lines is 2000, so any lost line fails here before the order is checked.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(senders * linesEach));
    // next[s] is the line number expected next from sender s. Senders may interleave with each
    // other, but each one's lines must run 0, 1, 2 and so on.
    std::vector<int> next(senders, 0);
    for (const auto& line : lines)
    {
        const auto space = line.text.find(L' ');
        const int sender = std::stoi(line.text.substr(0, space));
        ASSERT_EQ(std::stoi(line.text.substr(space + 1)), next.at(static_cast<std::size_t>(sender))) << sender;
        ++next.at(static_cast<std::size_t>(sender));
        EXPECT_EQ(line.level, 1);
    }
}

struct BoundCase
{
    const char* name;
    std::size_t maxLines;
    std::size_t maxBytes;
    std::vector<std::wstring> sent;
    std::vector<std::wstring> kept;
};

void PrintTo(const BoundCase& bound, std::ostream* out)
{
    *out << bound.name;
}

class BoundedCapture : public testing::TestWithParam<BoundCase>
{
};

TEST_P(BoundedCapture, KeepsTheNewestLinesWithinBothBounds)
{
    CapturingDevice device(GetParam().maxLines, GetParam().maxBytes);
    for (const auto& text : GetParam().sent)
    {
        device.receive(2, text);
    }
    std::vector<std::wstring> kept;
    for (const auto& line : device.Lines())
    {
        kept.push_back(line.text);
    }
    EXPECT_EQ(kept, GetParam().kept);
}

// The size bound is in bytes, so the cases scale character counts by sizeof(wchar_t) to hold for
// both 2- and 4-byte wchar_t.
constexpr std::size_t CharBytes = sizeof(wchar_t);

// OneLongLine: a, b, c and dddd make 7 characters against a bound of 5, so the oldest are dropped
// until c and dddd (5) remain. A single 4-character line over a bound of 3 fits nowhere and is
// dropped with everything before it.
INSTANTIATE_TEST_SUITE_P(
    Bounds, BoundedCapture,
    testing::Values(
        BoundCase{"ByCount", 2, 1000 * CharBytes, {L"a", L"b", L"c"}, {L"b", L"c"}},
        BoundCase{"BySize", 10, 5 * CharBytes, {L"aa", L"bb", L"cc"}, {L"bb", L"cc"}},
        BoundCase{"ExactlyAtTheSize", 10, 4 * CharBytes, {L"aa", L"bb"}, {L"aa", L"bb"}},
        BoundCase{"OneLongLineDropsManyShortOnes", 10, 5 * CharBytes, {L"a", L"b", L"c", L"dddd"}, {L"c", L"dddd"}},
        BoundCase{"ALineAboveTheSizeIsNotKept", 10, 3 * CharBytes, {L"a", L"bbbb"}, {}},
        BoundCase{"EmptyLinesCountOnlyAsLines", 2, 0, {L"", L"", L""}, {L"", L""}}),
    [](const testing::TestParamInfo<BoundCase>& testCase) { return std::string(testCase.param.name); });

TEST(BoundedCaptureClear, StartsTheSizeAgain)
{
    CapturingDevice device(10, 4 * CharBytes);
    device.receive(2, L"aaaa");
    // Clear must also drop the size of the cleared line: bb and cc fill the 4-character bound
    // exactly, so any size left over would push one of them out.
    device.Clear();
    device.receive(2, L"bb");
    device.receive(2, L"cc");
    EXPECT_EQ(device.Lines(), (std::vector<LogLine>{{2, L"bb"}, {2, L"cc"}}));
}
} // namespace
