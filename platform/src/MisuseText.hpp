#pragma once

#include <StandIn/LogCapture.hpp>

#include <string>
#include <string_view>

namespace RC::StandIn::Detail
{
// Joins wide pieces into the UTF-8 text of a Misuse, which names the culprit.
template <typename... Pieces>
std::string MisuseText(const Pieces&... pieces)
{
    std::wstring text;
    (text.append(std::wstring_view(pieces)), ...);
    return WideToUtf8Lenient(text);
}
} // namespace RC::StandIn::Detail
