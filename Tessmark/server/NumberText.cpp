#include <server/NumberText.hpp>

#include <limits>

namespace
{
bool IsCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

struct SignedDigits
{
    bool negative = false;
    std::string_view digits; // the run of decimal digits, possibly empty
};

// Skips the white space and the one optional sign both readers accept, and finds the digits after them.
SignedDigits SplitNumber(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size() && IsCSpace(text[pos]))
    {
        ++pos;
    }
    SignedDigits result;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
    {
        result.negative = text[pos] == '-';
        ++pos;
    }
    std::size_t end = pos;
    while (end < text.size() && IsDigit(text[end]))
    {
        ++end;
    }
    result.digits = text.substr(pos, end - pos);
    return result;
}

// The digits' value, or empty once it passes limit.
std::optional<std::uint64_t> Accumulate(std::string_view digits, std::uint64_t limit)
{
    std::uint64_t value = 0;
    for (const char c : digits)
    {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (limit - digit) / 10)
        {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return value;
}
} // namespace

std::int32_t ReadWindowsAtoi(std::string_view text)
{
    const SignedDigits number = SplitNumber(text);
    constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
    // The magnitude may reach one more than the largest positive value when negative.
    const std::uint64_t limit = number.negative ? largest + 1 : largest;
    const std::uint64_t magnitude = Accumulate(number.digits, limit).value_or(limit);
    const auto value = static_cast<std::int64_t>(magnitude);
    return static_cast<std::int32_t>(number.negative ? -value : value);
}

std::optional<std::uint64_t> ReadUnsignedDecimal(std::string_view text)
{
    const SignedDigits number = SplitNumber(text);
    if (number.digits.empty())
    {
        return std::nullopt;
    }
    const std::optional<std::uint64_t> magnitude = Accumulate(number.digits, std::numeric_limits<std::uint64_t>::max());
    if (!magnitude)
    {
        return std::nullopt;
    }
    return number.negative ? 0 - *magnitude : *magnitude;
}
