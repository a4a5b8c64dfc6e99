/*
 * Checks the two-way conversion between UTF-8 strings and UTF-16 wide strings through ToWide and
 * ToUtf8, each of which has a length-taking and a pointer-taking overload. A parameterised suite
 * runs a table of cases through every overload. Each case either expects the two texts to map onto
 * each other or expects one direction to throw std::range_error with the message "bad conversion".
 * Two further tests cover embedded zeros and check that concurrent callers each get their own
 * correct result.
 */
#include <mod/TextConversion.hpp>

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{
// UTF-16 units spelled out, so the expectations do not depend on the compiler's wide literals.
std::wstring Units(std::initializer_list<unsigned> units)
{
    std::wstring text;
    for (const unsigned unit : units)
    {
        // Each value is cast to wchar_t as it stands, so a value above 0xFFFF, as in the
        // UnitBeyondSixteenBits row, survives only where wchar_t is wider than 16 bits.
        text.push_back(static_cast<wchar_t>(unit));
    }
    return text;
}

template <typename Convert>
void ExpectBadConversion(Convert convert)
{
    // The conversion's result is thrown away; only whether it throws matters. An exception of any
    // other type leaves the helper and fails the test through gtest's own handling.
    try
    {
        convert();
        ADD_FAILURE() << "no exception";
    }
    catch (const std::range_error& error)
    {
        // The exact message is part of what is checked, not only the exception type.
        EXPECT_STREQ(error.what(), "bad conversion");
    }
}

// Only Converts exercises both directions; each rejection checks one direction, so the other text
// in its row is left empty and never read.
enum class Outcome
{
    Converts,       // utf8 and utf16 are the same text
    NarrowRejected, // utf8 is ill-formed
    WideRejected,   // utf16 is ill-formed
};

// One table row. name becomes the test's suffix through the name generator passed to
// INSTANTIATE_TEST_SUITE_P, and it is also what PrintTo shows.
struct Conversion
{
    const char* name;
    Outcome outcome;
    std::string utf8;
    std::wstring utf16;
};

// gtest finds PrintTo by argument-dependent lookup when it reports a failing parameter, so
// printing only the name keeps raw bytes out of failure messages.
void PrintTo(const Conversion& param, std::ostream* out)
{
    *out << param.name;
}

class TextConversionCases : public testing::TestWithParam<Conversion>
{
};

TEST_P(TextConversionCases, EveryOverloadConvertsOrRejects)
{
    const auto& [name, outcome, utf8, utf16] = GetParam();
    switch (outcome)
    {
    case Outcome::Converts:
        // The table texts have no inner zeros, so the pointer overloads must give the same results
        // as the length overloads.
        EXPECT_EQ(ToWide(utf8), utf16);
        EXPECT_EQ(ToWide(utf8.c_str()), utf16);
        EXPECT_EQ(ToUtf8(utf16), utf8);
        EXPECT_EQ(ToUtf8(utf16.c_str()), utf8);
        break;
    case Outcome::NarrowRejected:
        // Only the narrow input is tried; utf16 is empty in these rows and goes unused.
        ExpectBadConversion([&] { return ToWide(utf8); });
        ExpectBadConversion([&] { return ToWide(utf8.c_str()); });
        break;
    case Outcome::WideRejected:
        ExpectBadConversion([&] { return ToUtf8(utf16); });
        ExpectBadConversion([&] { return ToUtf8(utf16.c_str()); });
        break;
    }
}

// Short aliases so each table row reads as name, outcome, narrow text, wide text.
constexpr auto Converts = Outcome::Converts;
constexpr auto NarrowRejected = Outcome::NarrowRejected;
constexpr auto WideRejected = Outcome::WideRejected;

// gtest needs every generated name to be unique and made only of letters, digits and underscores,
// so each new row's name must follow that rule.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextConversionCases,
    testing::Values(Conversion{"Empty", Converts, "", L""},
                    Conversion{"Ascii", Converts, "ServerCargoArrived 0123", L"ServerCargoArrived 0123"},
                    Conversion{"TwoByte", Converts, "\xC3\xA9", Units({0x00E9})},
                    Conversion{"ThreeByte", Converts, "\xE2\x82\xAC", Units({0x20AC})},
                    Conversion{"SurrogatePair", Converts, "\xF0\x9F\x98\x80", Units({0xD83D, 0xDE00})},
                    Conversion{"HighestCodePoint", Converts, "\xF4\x8F\xBF\xBF", Units({0xDBFF, 0xDFFF})},
                    Conversion{"Mixed", Converts, "a\xC3\xA9\xF0\x9F\x98\x80z",
                               Units({'a', 0x00E9, 0xD83D, 0xDE00, 'z'})},
                    Conversion{"LoneContinuation", NarrowRejected, "\x80", L""},
                    Conversion{"CutShortAtEnd", NarrowRejected, "ok\xE2\x82", L""},
                    Conversion{"ContinuationMissing", NarrowRejected, "\xC3" "A", L""},
                    Conversion{"AboveHighestCodePoint", NarrowRejected, "\xF4\x90\x80\x80", L""},
                    Conversion{"InvalidLeadByte", NarrowRejected, "\xFF", L""},
                    Conversion{"Overlong", NarrowRejected, "\xC0\xAF", L""},
                    Conversion{"EncodedSurrogate", NarrowRejected, "\xED\xA0\x80", L""},
                    Conversion{"HighThenNonSurrogate", WideRejected, "", Units({0xD83D, 0x0041})},
                    Conversion{"HighAtEnd", WideRejected, "", Units({'a', 0xD83D})},
                    Conversion{"LoneLow", WideRejected, "", Units({0xDE00, 'a'})},
                    Conversion{"HighThenHigh", WideRejected, "", Units({0xD83D, 0xD83D, 0xDE00})},
                    // Wide text holds UTF-16 units even where wchar_t is wider.
                    Conversion{"UnitBeyondSixteenBits", WideRejected, "", Units({0x1F600})}),
    [](const testing::TestParamInfo<Conversion>& param) { return std::string(param.param.name); });

TEST(TextConversion, LengthOverloadsKeepInnerZerosAndPointerOverloadsStopAtThem)
{
    // Both strings are built with an explicit length of 5 so the zero in the middle stays inside
    // them. The std::string overloads must carry the zero through, while the pointer overloads
    // read C strings and stop after "ab".
    const std::string narrow("ab\0cd", 5);
    const std::wstring wide(L"ab\0cd", 5);

    EXPECT_EQ(ToWide(narrow), wide);
    EXPECT_EQ(ToWide(narrow.c_str()), L"ab");
    EXPECT_EQ(ToUtf8(wide), narrow);
    EXPECT_EQ(ToUtf8(wide.c_str()), "ab");
}

TEST(TextConversion, ConcurrentCallsEachGetTheirOwnResult)
{
    // Each thread converts text that carries its own thread number, so a result leaking between
    // threads shows up as a mismatch instead of passing by coincidence.
    constexpr int Threads = 4;
    constexpr int Rounds = 2000;
    std::vector<std::thread> threads;
    // One counter per thread, written only by that thread, so no locking is needed; the counters
    // are read only after every join.
    std::vector<int> mismatches(Threads, 0);
    for (int t = 0; t < Threads; ++t)
    {
        threads.emplace_back([t, &mismatches] {
            const std::string utf8 = "thread " + std::to_string(t) + " \xC3\xA9\xF0\x9F\x98\x80";
            const std::wstring utf16 = L"thread " + std::to_wstring(t) + L" " + Units({0x00E9, 0xD83D, 0xDE00});
            for (int round = 0; round < Rounds; ++round)
            {
                if (ToWide(utf8) != utf16 || ToUtf8(utf16) != utf8)
                {
                    ++mismatches[static_cast<std::size_t>(t)];
                }
            }
        });
    }
    for (auto& thread : threads)
    {
        thread.join();
    }
    // Comparing whole vectors shows which threads saw mismatches.
    EXPECT_EQ(mismatches, std::vector<int>(Threads, 0));
}
} // namespace
