/*
 * Converts strictly between UTF-8 bytes and UTF-16 units. Malformed input yields nullopt rather
 * than a partial result: a bad or truncated sequence, an overlong form, a surrogate code point, a
 * value above U+10FFFF or an unpaired surrogate unit. Quoted never fails.
 */
#include "Utf16Text.hpp"

#include <StandIn/LogCapture.hpp>

namespace Host
{
namespace
{
bool IsContinuation(unsigned char byte)
{
    return (byte & 0xC0U) == 0x80U;
}

// Its only caller passes scalar values up to 0x10FFFF, so four bytes suffice; for example, U+00E9
// becomes C3 A9.
void AppendUtf8(std::string& out, char32_t codePoint)
{
    if (codePoint < 0x80)
    {
        out.push_back(static_cast<char>(codePoint));
    }
    else if (codePoint < 0x800)
    {
        out.push_back(static_cast<char>(0xC0U | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80U | (codePoint & 0x3FU)));
    }
    else if (codePoint < 0x10000)
    {
        out.push_back(static_cast<char>(0xE0U | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80U | ((codePoint >> 6) & 0x3FU)));
        out.push_back(static_cast<char>(0x80U | (codePoint & 0x3FU)));
    }
    else
    {
        out.push_back(static_cast<char>(0xF0U | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80U | ((codePoint >> 12) & 0x3FU)));
        out.push_back(static_cast<char>(0x80U | ((codePoint >> 6) & 0x3FU)));
        out.push_back(static_cast<char>(0x80U | (codePoint & 0x3FU)));
    }
}
} // namespace

std::optional<std::wstring> Utf8ToUtf16(std::string_view text)
{
    std::wstring out;
    // Each byte yields at most one unit, and four bytes yield two, so this reserve is never
    // outgrown.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size())
    {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t codePoint = 0;
        // The smallest code point that needs this length; anything below it is an overlong form,
        // such as C0 80 for U+0000.
        char32_t minimum = 0;
        if (lead < 0x80U)
        {
            length = 1;
            codePoint = lead;
        }
        else if ((lead & 0xE0U) == 0xC0U)
        {
            length = 2;
            codePoint = lead & 0x1FU;
            minimum = 0x80;
        }
        else if ((lead & 0xF0U) == 0xE0U)
        {
            length = 3;
            codePoint = lead & 0x0FU;
            minimum = 0x800;
        }
        else if ((lead & 0xF8U) == 0xF0U)
        {
            length = 4;
            codePoint = lead & 0x07U;
            minimum = 0x10000;
        }
        else
        {
            // Stray continuation bytes 0x80 to 0xBF and lead bytes of 0xF8 and above land here.
            return std::nullopt;
        }
        // Checked before the loop, so a sequence cut off at the end never reads past text.
        if (text.size() - i < length)
        {
            return std::nullopt;
        }
        for (std::size_t k = 1; k < length; ++k)
        {
            const auto byte = static_cast<unsigned char>(text[i + k]);
            if (!IsContinuation(byte))
            {
                return std::nullopt;
            }
            codePoint = (codePoint << 6) | (byte & 0x3FU);
        }
        // Four bytes can reach 0x1FFFFF; F4 90 80 80 gives 0x110000, which is rejected here.
        if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        {
            return std::nullopt;
        }
        if (codePoint >= 0x10000)
        {
            // For U+1F600, the offset 0xF600 gives the high unit D83D and the low unit DE00.
            const char32_t offset = codePoint - 0x10000;
            out.push_back(static_cast<wchar_t>(0xD800 + (offset >> 10)));
            out.push_back(static_cast<wchar_t>(0xDC00 + (offset & 0x3FF)));
        }
        else
        {
            out.push_back(static_cast<wchar_t>(codePoint));
        }
        i += length;
    }
    return out;
}

std::optional<std::string> Utf16ToUtf8(std::wstring_view units)
{
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i)
    {
        const auto unit = static_cast<char32_t>(units[i]);
        // Units above 0xFFFF occur only where wchar_t is wider than 16 bits. A low surrogate
        // reaching this point has no high one before it.
        if (unit > 0xFFFF || (unit >= 0xDC00 && unit <= 0xDFFF))
        {
            return std::nullopt;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF)
        {
            if (i + 1 >= units.size())
            {
                return std::nullopt;
            }
            const auto next = static_cast<char32_t>(units[i + 1]);
            if (next < 0xDC00 || next > 0xDFFF)
            {
                return std::nullopt;
            }
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600; ++i then skips the low surrogate
            // just used.
            AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
            ++i;
            continue;
        }
        AppendUtf8(out, unit);
    }
    return out;
}

std::string Quoted(std::wstring_view name)
{
    // The conversion is lenient, so a message can still name text that Utf16ToUtf8 rejects.
    std::string quoted = RC::StandIn::WideToUtf8Lenient(name);
    quoted.insert(quoted.begin(), '\'');
    quoted.push_back('\'');
    return quoted;
}
} // namespace Host
