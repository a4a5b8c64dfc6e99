/*
 * Table tests for three text readers the server uses: ReadUnsignedDecimal, the port setting
 * together with the port actually bound, and ParseLastEventId. Each row pairs an input with the
 * exact result expected, and each loop reports the failing input.
 */
#include <server/LastEventId.hpp>
#include <server/NumberText.hpp>
#include <server/PortSetting.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace
{
constexpr std::uint64_t Largest = std::numeric_limits<std::uint64_t>::max();

struct DecimalCase
{
    std::string text;
    std::optional<std::uint64_t> value;
};

struct PortCase
{
    const char* setting; // null: not set
    std::int32_t port;
    unsigned short listened;
};

struct IdCase
{
    std::string value;
    std::uint64_t epoch;
    std::optional<std::uint64_t> seq;
};
} // namespace

TEST(ReadUnsignedDecimal, ReadsAsStrtoullWithBaseTen)
{
    // Follows strtoull in base ten. Leading white space and one sign are skipped. A minus negates
    // modulo 2^64, so '-1' gives the largest value and '-18446744073709551615' gives 1. Reading
    // stops at the first non-digit, so '0x10' gives 0. No digits, or an overflow, gives nullopt.
    const std::vector<DecimalCase> cases = {
        {"0", 0},
        {"42", 42},
        {"007", 7},
        {" \t\n\v\f\r9", 9},
        {"+5", 5},
        {"-0", 0},
        {"-1", Largest},
        {"-18446744073709551615", 1},
        {"5abc", 5},
        {"12:34", 12},
        {"0x10", 0},
        {"18446744073709551615", Largest},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {" ", std::nullopt},
        {"+", std::nullopt},
        {"--1", std::nullopt},
        {"+-1", std::nullopt},
        {"- 1", std::nullopt},
        {"18446744073709551616", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"-18446744073709551616", std::nullopt},
    };
    for (const DecimalCase& row : cases)
    {
        EXPECT_EQ(ReadUnsignedDecimal(row.text), row.value) << '"' << row.text << '"';
    }
}

TEST(PortSetting, FollowsTheWindowsAtoiRuleAndBindsModulo65536)
{
    // PortFromSetting reads like atoi, clamps to the int32 range, and gives 5000 when unset.
    // ListenPortFor reduces modulo 65536: 70000 - 65536 = 4464, -1 becomes 65535, 2147483647 =
    // 32768 * 65536 - 1 becomes 65535, and -2147483648 becomes 0.
    const std::vector<PortCase> cases = {
        {nullptr, 5000, 5000},
        {"8080", 8080, 8080},
        {" 42abc", 42, 42},
        {"", 0, 0},
        {"abc", 0, 0},
        {"70000", 70000, 4464},
        {"-1", -1, 65535},
        {"999999999999", 2147483647, 65535},
        {"-999999999999", -2147483647 - 1, 0},
        {"2147483647", 2147483647, 65535},
        {"2147483648", 2147483647, 65535},
        {"-2147483648", -2147483647 - 1, 0},
        {"-2147483649", -2147483647 - 1, 0},
        {"\t+65537", 65537, 1},
        {"- 1", 0, 0},
        {"0x50", 0, 0},
    };
    for (const PortCase& row : cases)
    {
        SCOPED_TRACE(row.setting == nullptr ? "not set" : row.setting);
        const std::int32_t port = PortFromSetting(row.setting);
        EXPECT_EQ(port, row.port);
        EXPECT_EQ(ListenPortFor(port), row.listened);
    }
}

TEST(ParseLastEventId, SplitsEpochAndSequenceAndKeepsAnEpochReadBeforeAFailure)
{
    // Without a colon the whole value is the sequence and the epoch is 0. With one, the epoch is
    // read first and kept even when the sequence then fails, as in '1700000000:abc'. An epoch that
    // fails to read, as in ':42' or an overflowing one, leaves epoch 0 and no sequence. '7:12:34'
    // reads 12 and ignores the rest.
    const std::vector<IdCase> cases = {
        {"42", 0, 42},
        {"1700000000:42", 1700000000, 42},
        {"0:42", 0, 42},
        {"7:12:34", 7, 12},
        {"42abc", 0, 42},
        {"7: 12", 7, 12},
        {"-1", 0, Largest},
        {"0", 0, 0},
        {"1700000000:", 1700000000, std::nullopt},
        {"1700000000:abc", 1700000000, std::nullopt},
        {"abc", 0, std::nullopt},
        {"", 0, std::nullopt},
        {":42", 0, std::nullopt},
        {"abc:42", 0, std::nullopt},
        {"18446744073709551616", 0, std::nullopt},
        {"18446744073709551616:42", 0, std::nullopt},
    };
    for (const IdCase& row : cases)
    {
        SCOPED_TRACE('"' + row.value + '"');
        const LastEventId id = ParseLastEventId(row.value);
        EXPECT_EQ(id.epoch, row.epoch);
        EXPECT_EQ(id.seq, row.seq);
    }
}
