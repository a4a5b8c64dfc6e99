/*
 * Reads the acting player's character GUID by walking from the hooked call's context object
 * through reflected properties, and formats four 32-bit words as hex text. Each step finds a
 * property by name and checks its kind before reading raw memory at that property's offset. A
 * missing link or one of another kind therefore yields nothing rather than a read through a wrong
 * type.
 */
#include <mod/PlayerGuid.hpp>

#include <Unreal/CoreTypes.hpp>
#include <Unreal/FProperty.hpp>
#include <Unreal/UObject.hpp>

#include <fmt/format.h>

using namespace RC::Unreal;

bool IsGuidProperty(const FProperty* property)
{
    // The engine's GUID struct is known by its name, which game types cannot take.
    static const FName guidName(L"Guid");
    // CastField gives null for a null property or one that is not a struct property, so both cases
    // end in false.
    const auto* guid = CastField<FStructProperty>(property);
    const UScriptStruct* type = guid != nullptr ? guid->GetStruct().Get() : nullptr;
    // The size check makes sure the struct spans exactly four 32-bit words before the caller
    // reinterprets its storage as an FGuid.
    return type != nullptr && type->GetNamePrivate() == guidName &&
           guid->GetElementSize() == static_cast<int32>(sizeof(FGuid));
}

std::optional<std::string> GetPlayerCharacterGuid(UnrealScriptFunctionCallableContext& context)
{
    const UObject* controller = context.Context;
    if (controller == nullptr)
    {
        return std::nullopt;
    }
    // Each link is looked up, checked for its kind, and only then read.
    const auto* playerState = CastField<FObjectProperty>(controller->GetPropertyByNameInChain(L"PlayerState"));
    if (playerState == nullptr)
    {
        return std::nullopt;
    }
    // An object property's storage at its offset holds a UObject pointer, so the controller's
    // bytes at that offset are read as one.
    const auto* state = *reinterpret_cast<UObject* const*>(reinterpret_cast<const uint8*>(controller) +
                                                            playerState->GetOffset_Internal());
    if (state == nullptr)
    {
        return std::nullopt;
    }
    const FProperty* characterGuid = state->GetPropertyByName(L"CharacterGuid");
    if (!IsGuidProperty(characterGuid))
    {
        return std::nullopt;
    }
    const auto* guid = reinterpret_cast<const FGuid*>(reinterpret_cast<const uint8*>(state) +
                                                      characterGuid->GetOffset_Internal());
    return FormatGuid(guid->A, guid->B, guid->C, guid->D);
}

std::string FormatGuid(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d)
{
    constexpr auto upper = [](std::uint32_t word) { return static_cast<std::uint16_t>(word >> 16U); };
    constexpr auto lower = [](std::uint32_t word) { return static_cast<std::uint16_t>(word & 0xFFFFU); };
    // Splitting b and c into 16-bit halves, upper first, prints the same digits as printing each
    // word whole: a=1, b=0x00020003, c=0x00040005, d=6 gives "00000001000200030004000500000006".
    return fmt::format("{:08X}{:04X}{:04X}{:04X}{:04X}{:08X}", a, upper(b), lower(b), upper(c), lower(c), d);
}
