// ToWide and ToUtf8 on arbitrary input: well-formed text converts and comes back unit for unit
// and byte for byte; anything else is refused with std::range_error("bad conversion") alone.
#include "FuzzCheck.hpp"

#include <mod/TextConversion.hpp>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

namespace
{
// Well-formed UTF-8 by the table of valid byte sequences: each lead byte's allowed range for the
// byte after it excludes overlong forms, encoded surrogates and values above U+10FFFF.
bool IsWellFormedUtf8(const std::string& text)
{
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const auto in = [](unsigned char value, unsigned low, unsigned high) { return value >= low && value <= high; };
    std::size_t i = 0;
    while (i < text.size())
    {
        const unsigned char lead = byte(i);
        std::size_t length = 1;
        unsigned secondLow = 0x80;
        unsigned secondHigh = 0xBF;
        if (lead <= 0x7F)
        {
            ++i;
            continue;
        }
        if (in(lead, 0xC2, 0xDF))
        {
            length = 2;
        }
        else if (in(lead, 0xE0, 0xEF))
        {
            length = 3;
            secondLow = lead == 0xE0 ? 0xA0 : 0x80;
            secondHigh = lead == 0xED ? 0x9F : 0xBF;
        }
        else if (in(lead, 0xF0, 0xF4))
        {
            length = 4;
            secondLow = lead == 0xF0 ? 0x90 : 0x80;
            secondHigh = lead == 0xF4 ? 0x8F : 0xBF;
        }
        else
        {
            return false;
        }
        if (text.size() - i < length || !in(byte(i + 1), secondLow, secondHigh))
        {
            return false;
        }
        for (std::size_t k = 2; k < length; ++k)
        {
            if (!in(byte(i + k), 0x80, 0xBF))
            {
                return false;
            }
        }
        i += length;
    }
    return true;
}

bool IsWellFormedUtf16(const std::wstring& text)
{
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const auto unit = static_cast<std::uint32_t>(text[i]);
        if (unit >= 0xDC00 && unit <= 0xDFFF)
        {
            return false;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF)
        {
            const bool pairEnds = i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
            if (!pairEnds)
            {
                return false;
            }
            ++i;
        }
    }
    return true;
}

// The result of convert, or nothing when it refused the input the one permitted way.
template <typename Result, typename Convert>
std::optional<Result> ConvertOrRefuse(Convert convert)
{
    try
    {
        return convert();
    }
    catch (const std::range_error& error)
    {
        Require(std::strcmp(error.what(), "bad conversion") == 0, "a refusal with another text");
        return std::nullopt;
    }
}

void CheckNarrow(const std::string& narrow)
{
    const auto wide = ConvertOrRefuse<std::wstring>([&] { return ToWide(narrow); });
    Require(wide.has_value() == IsWellFormedUtf8(narrow), "ToWide accepts exactly the well-formed UTF-8");
    if (!wide)
    {
        return;
    }
    Require(ToUtf8(*wide) == narrow, "UTF-8 comes back byte for byte");
    // The zero-terminated overload converts the text before the first zero byte.
    const std::string head = narrow.substr(0, narrow.find('\0'));
    Require(ToWide(narrow.c_str()) == wide->substr(0, wide->find(L'\0')), "ToWide(const char*) stops at the zero");
    Require(ToUtf8(wide->c_str()) == head, "ToUtf8(const wchar_t*) stops at the zero");
}

void CheckWide(const std::wstring& wide)
{
    const auto narrow = ConvertOrRefuse<std::string>([&] { return ToUtf8(wide); });
    Require(narrow.has_value() == IsWellFormedUtf16(wide), "ToUtf8 accepts exactly the well-formed UTF-16");
    if (narrow)
    {
        Require(ToWide(*narrow) == wide, "UTF-16 comes back unit for unit");
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CheckNarrow(bytes);

    // The same bytes as little-endian UTF-16 units.
    std::wstring units;
    for (std::size_t i = 0; i + 1 < size; i += 2)
    {
        units.push_back(static_cast<wchar_t>(data[i] | (data[i + 1] << 8U)));
    }
    CheckWide(units);
    return 0;
}
