#pragma once

#include <PlatformApi.hpp>

#include <optional>
#include <string>
#include <string_view>

// Stand-in only: UTF-8 and the engine's UTF-16 units (one per wchar_t), for the stand-in's own
// texts and its host. The mod keeps its own conversion, whose failures are part of its contract.
namespace RC::StandIn
{
// None when text is not well-formed UTF-8.
RC_API std::optional<std::wstring> Utf8ToUtf16(std::string_view text);
// None when units are not well-formed UTF-16 (a lone surrogate, a unit above 0xFFFF).
RC_API std::optional<std::string> Utf16ToUtf8(std::wstring_view units);
// As Utf16ToUtf8, but what is not well formed becomes U+FFFD: for log lines and messages.
RC_API std::string WideToUtf8Lenient(std::wstring_view units);
} // namespace RC::StandIn
