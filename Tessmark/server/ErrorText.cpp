/*
 * Converts an error text to wide characters, and when ToWide throws std::range_error it rebuilds
 * the text one byte at a time instead.
 */
#include <server/ErrorText.hpp>

#include <mod/TextConversion.hpp>

#include <stdexcept>

std::wstring ErrorTextToWide(const char* text)
{
    try
    {
        return ToWide(text);
    }
    catch (const std::range_error&)
    {
        constexpr wchar_t replacement = 0xFFFD;
        std::wstring wide;
        for (const char* c = text; *c != '\0'; ++c)
        {
            const auto byte = static_cast<unsigned char>(*c);
            // Each byte gives one wide character, so a two-byte code page character becomes two
            // U+FFFD.
            wide.push_back(byte < 0x80 ? static_cast<wchar_t>(byte) : replacement);
        }
        return wide;
    }
}
