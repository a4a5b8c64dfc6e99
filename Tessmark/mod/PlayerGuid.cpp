#include <mod/PlayerGuid.hpp>

#include <Unreal/CoreTypes.hpp>
#include <Unreal/UObject.hpp>

#include <fmt/format.h>

std::optional<std::string> GetPlayerCharacterGuid(RC::Unreal::UnrealScriptFunctionCallableContext& context)
{
    RC::Unreal::UObject* controller = context.Context;
    if (controller == nullptr)
    {
        return std::nullopt;
    }
    auto* playerStateSlot = static_cast<RC::Unreal::UObject**>(controller->GetValuePtrByPropertyNameInChain(L"PlayerState"));
    if (playerStateSlot == nullptr || *playerStateSlot == nullptr)
    {
        return std::nullopt;
    }
    const auto* guid =
        static_cast<const RC::Unreal::FGuid*>((*playerStateSlot)->GetValuePtrByPropertyName(L"CharacterGuid"));
    if (guid == nullptr)
    {
        return std::nullopt;
    }
    return FormatGuid(guid->A, guid->B, guid->C, guid->D);
}

std::string FormatGuid(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d)
{
    constexpr auto upper = [](std::uint32_t word) { return static_cast<std::uint16_t>(word >> 16U); };
    constexpr auto lower = [](std::uint32_t word) { return static_cast<std::uint16_t>(word & 0xFFFFU); };
    return fmt::format("{:08X}{:04X}{:04X}{:04X}{:04X}{:08X}", a, upper(b), lower(b), upper(c), lower(c), d);
}
