/*
 * Reads the vector parameter "AbsoluteLocation" of a hooked call into the event's JSON data, plus
 * any of the caller's optional flag parameters that the same call carries. The three public
 * extractors share one helper and differ only in the not-found line and the flag list: the
 * character version adds two bool flags, and the others add none. False means no location was
 * found, and nothing is written then.
 */
#include <extractors/Extractors.hpp>
#include <extractors/GameValueReaders.hpp>
#include <extractors/HookedParameter.hpp>

#include <DynamicOutput/Output.hpp>

#include <array>
#include <span>

using namespace RC::Unreal;

namespace
{
// The character teleport's flags, written after the location where the call has them.
constexpr std::array<NamedField, 2> TeleportFlags{{
    {L"bCharge", "bCharge", EngineValue::Bool},
    {L"bIsRespawn", "bIsRespawn", EngineValue::Bool},
}};

bool ExtractAbsoluteLocation(UnrealScriptFunctionCallableContext& context, boost::json::object& data,
                             const wchar_t* notFoundLine, std::span<const NamedField> flags)
{
    FFrame& frame = context.TheStack;
    // Only the not-found step logs; a missing function or parameter block returns false silently.
    const auto location = FindHookedParameter(
        frame, {.name = L"AbsoluteLocation", .kind = PropertyKind::Vector, .notFound = {notFoundLine}});
    if (!location)
    {
        return false;
    }
    data["AbsoluteLocation"] = MakeLocationObject(location->value, data.storage());
    for (const NamedField& flag : flags)
    {
        // Each flag is looked up by plain lookup on the function that held the location; a flag
        // the call lacks, or one of another kind, comes back null.
        AddFieldIfPresent(data, flag, OptionalParameterValue(frame, location->function, flag.name, KindOf(flag.kind)));
    }
    return true;
}
} // namespace

bool ExtractTeleportCharacter(UnrealScriptFunctionCallableContext& context, boost::json::object& data)
{
    return ExtractAbsoluteLocation(context, data, L"ServerTeleportCharacter: AbsoluteLocation property not found\n",
                                   TeleportFlags);
}

bool ExtractTeleportVehicle(UnrealScriptFunctionCallableContext& context, boost::json::object& data)
{
    // An empty flag list writes only the location.
    return ExtractAbsoluteLocation(context, data, L"ServerTeleportVehicle: AbsoluteLocation property not found\n",
                                   {});
}

bool ExtractRespawnCharacter(UnrealScriptFunctionCallableContext& context, boost::json::object& data)
{
    return ExtractAbsoluteLocation(context, data, L"ServerRespawnCharacter: AbsoluteLocation property not found\n",
                                   {});
}
