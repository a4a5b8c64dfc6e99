#pragma once

#include <Unreal/FFrame.hpp>
#include <Unreal/FProperty.hpp>

#include <cstdint>
#include <optional>
#include <string>

// The acting player's character GUID: the context's object, its object "PlayerState" (class
// chain), that object's own GUID "CharacterGuid". Nothing when a link is missing or of
// another kind.
std::optional<std::string> GetPlayerCharacterGuid(RC::Unreal::UnrealScriptFunctionCallableContext& context);

// The four words as 32 upper-case hex digits.
std::string FormatGuid(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d);

// Whether property is one of the engine's GUID struct (four uint32 words); false for null.
bool IsGuidProperty(const RC::Unreal::FProperty* property);
