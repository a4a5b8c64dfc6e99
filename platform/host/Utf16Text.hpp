#pragma once

#include <optional>
#include <string>
#include <string_view>

// Strict conversions between Lua's UTF-8 strings and the engine's UTF-16 units (one per wchar_t).
namespace Host
{
// None when text is not well-formed UTF-8.
std::optional<std::wstring> Utf8ToUtf16(std::string_view text);
// None when units are not well-formed UTF-16 (a lone surrogate, a unit above 0xFFFF).
std::optional<std::string> Utf16ToUtf8(std::wstring_view units);
// A name in single quotes for error messages, readable whatever its units.
std::string Quoted(std::wstring_view name);
} // namespace Host
