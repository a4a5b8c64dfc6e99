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
        text.push_back(static_cast<wchar_t>(unit));
    }
    return text;
}

struct WellFormed
{
    const char* name;
    std::string utf8;
    std::wstring utf16;
};

void PrintTo(const WellFormed& param, std::ostream* out)
{
    *out << param.name;
}

class TextConversionWellFormed : public testing::TestWithParam<WellFormed>
{
};

TEST_P(TextConversionWellFormed, ConvertsBothWaysForEveryOverload)
{
    const auto& [name, utf8, utf16] = GetParam();
    EXPECT_EQ(ToWide(utf8), utf16);
    EXPECT_EQ(ToWide(utf8.c_str()), utf16);
    EXPECT_EQ(ToUtf8(utf16), utf8);
    EXPECT_EQ(ToUtf8(utf16.c_str()), utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextConversionWellFormed,
    testing::Values(WellFormed{"Empty", "", L""},
                    WellFormed{"Ascii", "ServerCargoArrived 0123", L"ServerCargoArrived 0123"},
                    WellFormed{"TwoByte", "\xC3\xA9", Units({0x00E9})},
                    WellFormed{"ThreeByte", "\xE2\x82\xAC", Units({0x20AC})},
                    WellFormed{"SurrogatePair", "\xF0\x9F\x98\x80", Units({0xD83D, 0xDE00})},
                    WellFormed{"HighestCodePoint", "\xF4\x8F\xBF\xBF", Units({0xDBFF, 0xDFFF})},
                    WellFormed{"Mixed", "a\xC3\xA9\xF0\x9F\x98\x80z", Units({'a', 0x00E9, 0xD83D, 0xDE00, 'z'})}),
    [](const testing::TestParamInfo<WellFormed>& param) { return std::string(param.param.name); });

TEST(TextConversion, LengthOverloadsKeepInnerZerosAndPointerOverloadsStopAtThem)
{
    const std::string narrow("ab\0cd", 5);
    const std::wstring wide(L"ab\0cd", 5);

    EXPECT_EQ(ToWide(narrow), wide);
    EXPECT_EQ(ToWide(narrow.c_str()), L"ab");
    EXPECT_EQ(ToUtf8(wide), narrow);
    EXPECT_EQ(ToUtf8(wide.c_str()), "ab");
}

template <typename Convert>
void ExpectBadConversion(Convert convert)
{
    try
    {
        convert();
        ADD_FAILURE() << "no exception";
    }
    catch (const std::range_error& error)
    {
        EXPECT_STREQ(error.what(), "bad conversion");
    }
}

struct IllFormedUtf8
{
    const char* name;
    std::string bytes;
};

void PrintTo(const IllFormedUtf8& param, std::ostream* out)
{
    *out << param.name;
}

class TextConversionIllFormedUtf8 : public testing::TestWithParam<IllFormedUtf8>
{
};

TEST_P(TextConversionIllFormedUtf8, ThrowsBadConversion)
{
    const std::string& bytes = GetParam().bytes;
    ExpectBadConversion([&] { return ToWide(bytes); });
    ExpectBadConversion([&] { return ToWide(bytes.c_str()); });
}

INSTANTIATE_TEST_SUITE_P(Cases, TextConversionIllFormedUtf8,
                         testing::Values(IllFormedUtf8{"LoneContinuation", "\x80"},
                                         IllFormedUtf8{"CutShortAtEnd", "ok\xE2\x82"},
                                         IllFormedUtf8{"ContinuationMissing", "\xC3" "A"},
                                         IllFormedUtf8{"AboveHighestCodePoint", "\xF4\x90\x80\x80"},
                                         IllFormedUtf8{"InvalidLeadByte", "\xFF"},
                                         IllFormedUtf8{"Overlong", "\xC0\xAF"},
                                         IllFormedUtf8{"EncodedSurrogate", "\xED\xA0\x80"}),
                         [](const testing::TestParamInfo<IllFormedUtf8>& param) { return std::string(param.param.name); });

struct IllFormedUtf16
{
    const char* name;
    std::wstring units;
};

void PrintTo(const IllFormedUtf16& param, std::ostream* out)
{
    *out << param.name;
}

class TextConversionIllFormedUtf16 : public testing::TestWithParam<IllFormedUtf16>
{
};

TEST_P(TextConversionIllFormedUtf16, ThrowsBadConversion)
{
    const std::wstring& units = GetParam().units;
    ExpectBadConversion([&] { return ToUtf8(units); });
    ExpectBadConversion([&] { return ToUtf8(units.c_str()); });
}

INSTANTIATE_TEST_SUITE_P(Cases, TextConversionIllFormedUtf16,
                         testing::Values(IllFormedUtf16{"HighThenNonSurrogate", Units({0xD83D, 0x0041})},
                                         IllFormedUtf16{"HighAtEnd", Units({'a', 0xD83D})},
                                         IllFormedUtf16{"LoneLow", Units({0xDE00, 'a'})},
                                         IllFormedUtf16{"HighThenHigh", Units({0xD83D, 0xD83D, 0xDE00})}),
                         [](const testing::TestParamInfo<IllFormedUtf16>& param) { return std::string(param.param.name); });

TEST(TextConversion, ConcurrentCallsEachGetTheirOwnResult)
{
    constexpr int Threads = 4;
    constexpr int Rounds = 2000;
    std::vector<std::thread> threads;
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
    EXPECT_EQ(mismatches, std::vector<int>(Threads, 0));
}
} // namespace
