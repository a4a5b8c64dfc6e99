#pragma once

#include <Unreal/FFrame.hpp>

#include <cstdint>
#include <optional>
#include <string>

// The acting player's character GUID: the context's object, its "PlayerState" (class chain),
// that object's own "CharacterGuid". Nothing when a link is missing.
std::optional<std::string> GetPlayerCharacterGuid(RC::Unreal::UnrealScriptFunctionCallableContext& context);

// The four words as 32 upper-case hex digits.
std::string FormatGuid(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d);
