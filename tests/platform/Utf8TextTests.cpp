/*
 * Checks the StandIn conversions between UTF-16 units held in a wstring and UTF-8. Each case gives
 * the units and the result expected from Utf16ToUtf8, which is nullopt when the units are not well
 * formed. It also gives the result expected from WideToUtf8Lenient, which replaces bad units
 * instead of refusing them. Well-formed cases are converted back with Utf8ToUtf16 and must yield
 * the same units. Separate tests cover a wchar_t value above 16 bits and UTF-8 input that must be
 * refused.
 */
#include <StandIn/Utf8Text.hpp>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace
{
using RC::StandIn::Utf16ToUtf8;
using RC::StandIn::Utf8ToUtf16;
using RC::StandIn::WideToUtf8Lenient;

struct TextCase
{
    const char* name;
    std::wstring units;
    std::optional<std::string> strict; // none: not well formed
    std::string lenient;
};

void PrintTo(const TextCase& text, std::ostream* out)
{
    *out << text.name;
}

class Utf16Text : public testing::TestWithParam<TextCase>
{
};

TEST_P(Utf16Text, EncodesWellFormedUnitsAndReplacesOrRefusesTheRest)
{
    EXPECT_EQ(Utf16ToUtf8(GetParam().units), GetParam().strict);
    EXPECT_EQ(WideToUtf8Lenient(GetParam().units), GetParam().lenient);
    if (GetParam().strict)
    {
        // The round trip applies only when strict encoding succeeded.
        EXPECT_EQ(Utf8ToUtf16(*GetParam().strict), GetParam().units);
    }
}

// EveryLength holds one character for each UTF-8 length, 1 to 4 bytes, the last as a surrogate
// pair. LengthBoundaries sits on the UTF-8 limits: 0x7F and 0x7FF end the one- and two-byte forms,
// 0x80 and 0x800 begin the two- and three-byte forms, and 0xFFFF is the largest single unit.
INSTANTIATE_TEST_SUITE_P(
    Units, Utf16Text,
    testing::Values(
        TextCase{"Empty", L"", "", ""},
        TextCase{"EveryLength", std::wstring{L'A', wchar_t{0xE9}, wchar_t{0x20AC}, wchar_t{0xD83D}, wchar_t{0xDE00}},
                 "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        TextCase{"LengthBoundaries",
                 std::wstring{wchar_t{0x7F}, wchar_t{0x80}, wchar_t{0x7FF}, wchar_t{0x800}, wchar_t{0xFFFF}},
                 "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF", "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
        TextCase{"InnerNul", std::wstring{L'a', L'\0', L'b'}, std::string("a\0b", 3), std::string("a\0b", 3)},
        TextCase{"LoneHighSurrogateAtTheEnd", std::wstring{L'A', wchar_t{0xD800}}, std::nullopt, "A\xEF\xBF\xBD"},
        TextCase{"HighSurrogateBeforeAnotherUnit", std::wstring{wchar_t{0xD800}, L'B'}, std::nullopt,
                 "\xEF\xBF\xBD" "B"},
        TextCase{"LoneLowSurrogate", std::wstring{wchar_t{0xDC00}}, std::nullopt, "\xEF\xBF\xBD"}),
    [](const testing::TestParamInfo<TextCase>& testCase) { return std::string(testCase.param.name); });

TEST(Utf16TextAboveUnits, AWideCharacterAboveSixteenBitsIsNoUnit)
{
    // Only a wchar_t wider than 16 bits can hold 0x1F600; such a value is no UTF-16 unit, so it is
    // refused strictly and replaced leniently.
    if constexpr (sizeof(wchar_t) > 2)
    {
        const std::wstring units{static_cast<wchar_t>(0x1F600)};
        EXPECT_EQ(Utf16ToUtf8(units), std::nullopt);
        EXPECT_EQ(WideToUtf8Lenient(units), "\xEF\xBF\xBD");
    }
    else
    {
        GTEST_SKIP() << "wchar_t holds 16 bits here";
    }
}

TEST(Utf8Text, RefusesWhatIsNotWellFormed)
{
    const char* const broken[] = {
        "\x80",             // continuation without a lead
        "\xC3",             // cut short
        "\xC3\x28",         // lead followed by no continuation
        "\xC0\xAF",         // overlong
        "\xED\xA0\x80",     // an encoded surrogate
        "\xF4\x90\x80\x80", // above U+10FFFF
        "\xF8\x88\x80\x80\x80",
    };
    for (const char* text : broken)
    {
        // The text is printed with PrintToString because its bytes are not printable as they are.
        EXPECT_EQ(Utf8ToUtf16(text), std::nullopt) << testing::PrintToString(std::string(text));
    }
}
} // namespace
