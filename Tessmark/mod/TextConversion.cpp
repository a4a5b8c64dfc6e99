/*
 * Converts between UTF-8 and UTF-16 by decoding one code point at a time and re-encoding it,
 * throwing on the first ill-formed sequence. Each direction pairs a decoder that advances a
 * position with an appender for the other encoding. The public functions only wrap the two loops.
 */
#include <mod/TextConversion.hpp>

#include <stdexcept>
#include <string_view>

// A codec of our own: it keeps no state between calls, so concurrent calls share nothing,
// and it rejects every ill-formed input (overlong forms, encoded surrogates, unpaired
// surrogates, units beyond 16 bits) with the one error text callers log.
namespace
{
[[noreturn]] void Reject()
{
    throw std::range_error("bad conversion");
}

bool IsContinuation(unsigned char byte)
{
    return (byte & 0xC0U) == 0x80U;
}

bool IsHighSurrogate(char32_t unit)
{
    return unit >= 0xD800U && unit <= 0xDBFFU;
}

bool IsLowSurrogate(char32_t unit)
{
    return unit >= 0xDC00U && unit <= 0xDFFFU;
}

// Decodes the sequence at text[pos] and advances pos past it.
char32_t DecodeUtf8(std::string_view text, std::size_t& pos)
{
    const auto lead = static_cast<unsigned char>(text[pos]);
    std::size_t length = 0;
    char32_t codePoint = 0;
    char32_t smallest = 0;
    // A byte below 0x80 is a whole one-byte sequence and needs no further checks.
    if (lead < 0x80U)
    {
        ++pos;
        return lead;
    }
    // A lead byte of the form 110xxxxx starts a two-byte sequence and carries 5 payload bits; the
    // three-byte and four-byte forms keep 4 and 3 bits.
    if ((lead & 0xE0U) == 0xC0U)
    {
        length = 2;
        codePoint = lead & 0x1FU;
        smallest = 0x80U;
    }
    else if ((lead & 0xF0U) == 0xE0U)
    {
        length = 3;
        codePoint = lead & 0x0FU;
        smallest = 0x800U;
    }
    else if ((lead & 0xF8U) == 0xF0U)
    {
        length = 4;
        codePoint = lead & 0x07U;
        smallest = 0x10000U;
    }
    else
    {
        // Reached by continuation bytes (10xxxxxx) used as leads and by lead bytes of 0xF8 and
        // above.
        Reject();
    }
    // The caller keeps pos below the size, so this subtraction cannot wrap; it catches a sequence
    // cut off by the end of the text.
    if (text.size() - pos < length)
    {
        Reject();
    }
    for (std::size_t i = 1; i < length; ++i)
    {
        const auto byte = static_cast<unsigned char>(text[pos + i]);
        if (!IsContinuation(byte))
        {
            Reject();
        }
        codePoint = (codePoint << 6U) | (byte & 0x3FU);
    }
    // Rejects overlong forms (C0 80 decodes to 0, below 0x80), values past U+10FFFF (F4 90 80 80
    // gives 0x110000) and encoded surrogates (ED A0 80 gives 0xD800).
    if (codePoint < smallest || codePoint > 0x10FFFFU || (codePoint >= 0xD800U && codePoint <= 0xDFFFU))
    {
        Reject();
    }
    pos += length;
    return codePoint;
}

void AppendUtf16(std::wstring& out, char32_t codePoint)
{
    if (codePoint < 0x10000U)
    {
        out.push_back(static_cast<wchar_t>(codePoint));
        return;
    }
    // For U+1F600 the offset is 0xF600, giving the high unit 0xD800+0x3D=0xD83D and the low unit
    // 0xDC00+0x200=0xDE00.
    const char32_t offset = codePoint - 0x10000U;
    out.push_back(static_cast<wchar_t>(0xD800U + (offset >> 10U)));
    out.push_back(static_cast<wchar_t>(0xDC00U + (offset & 0x3FFU)));
}

// Reads the code point starting at text[pos] and advances pos past its one or two units.
char32_t DecodeUtf16(std::wstring_view text, std::size_t& pos)
{
    const auto unit = static_cast<char32_t>(text[pos]);
    // Values above 0xFFFF can only occur where wchar_t is 32 bits wide; a low surrogate with no
    // high surrogate before it is unpaired.
    if (unit > 0xFFFFU || IsLowSurrogate(unit))
    {
        Reject();
    }
    if (!IsHighSurrogate(unit))
    {
        ++pos;
        return unit;
    }
    // A high surrogate as the last unit has no partner.
    if (pos + 1 == text.size())
    {
        Reject();
    }
    const auto low = static_cast<char32_t>(text[pos + 1]);
    if (!IsLowSurrogate(low))
    {
        Reject();
    }
    pos += 2;
    // The inverse of the pairing: 0xD83D and 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    return 0x10000U + ((unit - 0xD800U) << 10U) + (low - 0xDC00U);
}

void AppendUtf8(std::string& out, char32_t codePoint)
{
    const auto put = [&out](char32_t byte) { out.push_back(static_cast<char>(byte)); };
    if (codePoint < 0x80U)
    {
        put(codePoint);
    }
    else if (codePoint < 0x800U)
    {
        put(0xC0U | (codePoint >> 6U));
        put(0x80U | (codePoint & 0x3FU));
    }
    else if (codePoint < 0x10000U)
    {
        put(0xE0U | (codePoint >> 12U));
        put(0x80U | ((codePoint >> 6U) & 0x3FU));
        put(0x80U | (codePoint & 0x3FU));
    }
    else
    {
        put(0xF0U | (codePoint >> 18U));
        put(0x80U | ((codePoint >> 12U) & 0x3FU));
        put(0x80U | ((codePoint >> 6U) & 0x3FU));
        put(0x80U | (codePoint & 0x3FU));
    }
}

std::wstring Utf8ToUtf16(std::string_view text)
{
    std::wstring out;
    // UTF-8 never needs fewer bytes than UTF-16 needs units, so the input size is an upper bound
    // on the output.
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();)
    {
        AppendUtf16(out, DecodeUtf8(text, pos));
    }
    return out;
}

std::string Utf16ToUtf8(std::wstring_view text)
{
    std::string out;
    // Every UTF-16 unit becomes at least one byte, so this is a lower bound and longer text may
    // still grow.
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();)
    {
        AppendUtf8(out, DecodeUtf16(text, pos));
    }
    return out;
}
} // namespace

std::wstring ToWide(const std::string& text)
{
    return Utf8ToUtf16(text);
}

std::wstring ToWide(const char* text)
{
    return Utf8ToUtf16(std::string_view(text));
}

std::string ToUtf8(const wchar_t* text)
{
    return Utf16ToUtf8(std::wstring_view(text));
}

std::string ToUtf8(const std::wstring& text)
{
    return Utf16ToUtf8(text);
}
