/*
 * Converts text between UTF-8 and UTF-16 wide strings. Utf8ToUtf16 decodes strictly and returns
 * nullopt for an invalid lead byte, a truncated sequence, a bad continuation byte, an overlong
 * form, a value above U+10FFFF or an encoded surrogate. Both UTF-16 directions share Encode: the
 * strict one returns nullopt on a lone surrogate, and the lenient one puts U+FFFD in its place.
 */
#include <StandIn/Utf8Text.hpp>

#include <utility>

namespace RC::StandIn
{
namespace
{
constexpr char32_t Replacement = 0xFFFD;

bool IsHighSurrogate(char32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char32_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Example: U+00E9 is below 0x800, so it takes lead 0xC0 and one continuation byte:
// 0xC0|(0xE9>>6)=0xC3, then 0x80|(0xE9&0x3F)=0xA9.
void AppendUtf8(std::string& out, char32_t codePoint)
{
    if (codePoint < 0x80)
    {
        out.push_back(static_cast<char>(codePoint));
        return;
    }
    // Lead byte marker and count of continuation bytes per length.
    const auto [lead, continuations] = codePoint < 0x800     ? std::pair{0xC0U, 1}
                                       : codePoint < 0x10000 ? std::pair{0xE0U, 2}
                                                             : std::pair{0xF0U, 3};
    out.push_back(static_cast<char>(lead | (codePoint >> (6 * continuations))));
    for (int shift = 6 * (continuations - 1); shift >= 0; shift -= 6)
    {
        out.push_back(static_cast<char>(0x80U | ((codePoint >> shift) & 0x3FU)));
    }
}

// Encodes units; a unit that is not well-formed UTF-16 becomes replacement, or ends the
// encoding with none when there is no replacement.
std::optional<std::string> Encode(std::wstring_view units, std::optional<char32_t> replacement)
{
    std::string out;
    // Each unit yields at least one byte, so the input length is a lower bound on the output.
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i)
    {
        const auto unit = static_cast<char32_t>(units[i]);
        // At the end of the input, next is 0, which is not a low surrogate, so a trailing high
        // surrogate falls through to the replacement or failure branch.
        const auto next = i + 1 < units.size() ? static_cast<char32_t>(units[i + 1]) : char32_t{0};
        if (IsHighSurrogate(unit) && IsLowSurrogate(next))
        {
            // Example: 0xD83D 0xDE00 gives 0x10000+(0x3D<<10)+0x200 = 0x1F600.
            AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
            ++i;
        }
        else if (unit <= 0xFFFF && !IsHighSurrogate(unit) && !IsLowSurrogate(unit))
        {
            AppendUtf8(out, unit);
        }
        else if (replacement)
        {
            AppendUtf8(out, *replacement);
        }
        else
        {
            return std::nullopt;
        }
    }
    return out;
}

struct Sequence
{
    std::size_t length;
    char32_t leadBits;
    char32_t minimum;
};

// The length, the lead byte's payload and the smallest code point of the sequence that lead opens.
std::optional<Sequence> SequenceOf(unsigned char lead)
{
    if (lead < 0x80U)
    {
        return Sequence{1, lead, 0};
    }
    if ((lead & 0xE0U) == 0xC0U)
    {
        return Sequence{2, lead & 0x1FU, 0x80};
    }
    if ((lead & 0xF0U) == 0xE0U)
    {
        return Sequence{3, lead & 0x0FU, 0x800};
    }
    if ((lead & 0xF8U) == 0xF0U)
    {
        return Sequence{4, lead & 0x07U, 0x10000};
    }
    // Continuation bytes 0x80–0xBF and leads 0xF8 and above open no sequence.
    return std::nullopt;
}
} // namespace

std::optional<std::wstring> Utf8ToUtf16(std::string_view text)
{
    std::wstring out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size())
    {
        const auto sequence = SequenceOf(static_cast<unsigned char>(text[i]));
        // A sequence needing more bytes than remain is rejected, not read past the end.
        if (!sequence || text.size() - i < sequence->length)
        {
            return std::nullopt;
        }
        char32_t codePoint = sequence->leadBits;
        for (std::size_t k = 1; k < sequence->length; ++k)
        {
            const auto byte = static_cast<unsigned char>(text[i + k]);
            if ((byte & 0xC0U) != 0x80U)
            {
                return std::nullopt;
            }
            codePoint = (codePoint << 6) | (byte & 0x3FU);
        }
        // minimum rejects overlong forms, e.g. C0 80 decodes to 0, which is below 0x80. Leads
        // 0xF5–0xF7 pass SequenceOf but land above 0x10FFFF and are rejected here.
        if (codePoint < sequence->minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        {
            return std::nullopt;
        }
        if (codePoint >= 0x10000)
        {
            // Example: 0x1F600 has offset 0xF600, giving the units 0xD800+0x3D=0xD83D and
            // 0xDC00+0x200=0xDE00.
            const char32_t offset = codePoint - 0x10000;
            out.push_back(static_cast<wchar_t>(0xD800 + (offset >> 10)));
            out.push_back(static_cast<wchar_t>(0xDC00 + (offset & 0x3FF)));
        }
        else
        {
            out.push_back(static_cast<wchar_t>(codePoint));
        }
        i += sequence->length;
    }
    return out;
}

std::optional<std::string> Utf16ToUtf8(std::wstring_view units)
{
    return Encode(units, std::nullopt);
}

std::string WideToUtf8Lenient(std::wstring_view units)
{
    // With a replacement given, Encode has no path that returns nullopt, so the dereference always
    // has a value.
    return *Encode(units, Replacement);
}
} // namespace RC::StandIn
