/*
 * Turns two hooked arrival calls into JSON. Each finds an object parameter by chained lookup,
 * reads a fixed list of fields from that object, and writes them under "Passenger" or
 * "TowRequest". A passenger needs every listed field but one. A tow request needs payment, start
 * and destination, and also gets "BodyDamage" from the slot-1 part of the component's outer object
 * when that can be read. Field tables and their index constants must stay in the same order, since
 * addresses are matched to them by position.
 */
#include <extractors/Extractors.hpp>
#include <extractors/GameValueReaders.hpp>
#include <extractors/HookedParameter.hpp>

#include <DynamicOutput/Output.hpp>

#include <array>
#include <cstddef>
#include <string_view>

using namespace RC::Unreal;

namespace
{
// "Net_Payment" is read as the field's first 8 bytes here, not through the money struct's "BaseValue".
constexpr std::array<NamedField, 11> PassengerFields{{
    {L"Net_Payment", "Net_Payment", EngineValue::Int64},
    {L"Net_PassengerType", "Net_PassengerType", EngineValue::Enum8},
    {L"Net_Distance", "Net_Distance", EngineValue::Float},
    {L"Net_PassengerFlags", "Net_PassengerFlags", EngineValue::Int32},
    {L"Net_LCComfortSatisfaction", "Net_LCComfortSatisfaction", EngineValue::Int32},
    {L"Net_TimeLimitPoint", "Net_TimeLimitPoint", EngineValue::Int32},
    {L"Net_TimeLimitToDestination", "Net_TimeLimitToDestination", EngineValue::Float},
    {L"Net_TimeLimitToDestinationFromStart", "Net_TimeLimitToDestinationFromStart", EngineValue::Float},
    {L"Net_SearchAndRescueRadiusRatio", "Net_SearchAndRescueRadiusRatio", EngineValue::Float},
    {L"Net_DestinationLocation", "Net_DestinationLocation", EngineValue::Vector},
    {L"Net_StartLocation", "Net_StartLocation", EngineValue::Vector},
}};
// Index into PassengerFields; the assertion below breaks the build if a reordering moves the name
// away from this index.
constexpr std::size_t SearchAndRescueRadiusRatio = 8; // the one optional passenger field
static_assert(std::wstring_view(PassengerFields[SearchAndRescueRadiusRatio].name) == L"Net_SearchAndRescueRadiusRatio");

// In the object's order; "Net_TowRequestFlags" is optional.
constexpr std::array<NamedField, 4> TowRequestFields{{
    {L"Net_Payment", "Net_Payment", EngineValue::Int64},
    {L"Net_TowRequestFlags", "Net_TowRequestFlags", EngineValue::Int32},
    {L"Net_StartLocation", "Net_StartLocation", EngineValue::Vector},
    {L"Net_DestinationAbsoluteLocation", "Net_DestinationAbsoluteLocation", EngineValue::Vector},
}};
// Positions in TowRequestFields and in the address list built from it: payment 0, flags 1, start
// 2, destination 3.
enum TowRequestField : std::size_t
{
    TowPayment,
    TowFlags,
    TowStart,
    TowDestination,
};

int Found(const void* address)
{
    return address != nullptr ? 1 : 0;
}

// The address of "Damage" of the first part in the vehicle's "Net_Parts" whose "Slot" is 1.
const void* BodyDamage(const UObject& vehicle)
{
    // StructArray also accepts an array without an element property, which is why the element type
    // is checked separately below.
    const FProperty* partsProperty = FindPropertyOfKind(vehicle, L"Net_Parts", PropertyKind::StructArray);
    if (partsProperty == nullptr)
    {
        return nullptr;
    }
    const EngineArrayView parts = ReadEngineArray(ValueAddress(&vehicle, *partsProperty));
    const FProperty* partInner = ArrayInnerOf(*partsProperty);
    const UScriptStruct* partType = partInner == nullptr ? nullptr : StructTypeOf(*partInner);
    if (parts.elements == nullptr || partType == nullptr)
    {
        return nullptr;
    }
    const FProperty* slot = FindPropertyOfKind(*partType, L"Slot", PropertyKind::Byte);
    if (slot == nullptr)
    {
        return nullptr;
    }
    // Only the first part with slot 1 counts: for slots 0, 1, 1 the element at index 1 is used,
    // and the loop never looks past it.
    for (int32 i = 0; i < parts.count; ++i)
    {
        const uint8* part = ArrayElement(parts, *partInner, i);
        if (ReadAt<uint8>(ValueAddress(part, *slot)) != 1)
        {
            continue;
        }
        // Damage is looked up on the part type, so when it is missing no later part could have it
        // either.
        const FProperty* damage = FindPropertyOfKind(*partType, L"Damage", PropertyKind::Float);
        return damage == nullptr ? nullptr : ValueAddress(part, *damage);
    }
    return nullptr;
}
} // namespace

bool ExtractPassengerArrived(UnrealScriptFunctionCallableContext& context, boost::json::object& data)
{
    const auto parameter = FindHookedParameter(
        context.TheStack,
        {.name = L"PassengerComponent",
         .kind = PropertyKind::Object,
         .lookup = ParameterLookup::InChain,
         .notFound = {L"ServerPassengerArrived: PassengerComponent property not found\n"},
         .blockFound = Progress(L"Passenger found\n")});
    // The default StepLine makes a null component object silent.
    UObject* component = parameter ? ParameterObject(*parameter) : nullptr;
    if (component == nullptr)
    {
        return false;
    }
    const auto addresses = FieldAddresses(*component, PassengerFields);
    for (std::size_t i = 0; i < addresses.size(); ++i)
    {
        // Every field but the search-and-rescue ratio is required; one missing field drops the
        // whole event.
        if (addresses[i] == nullptr && i != SearchAndRescueRadiusRatio)
        {
            RC::Output::send<RC::LogLevel::Verbose>(L"Missing information\n");
            return false;
        }
    }
    // Built on data's storage so that moving it into data needs no copy across memory resources.
    boost::json::object passenger(data.storage());
    AddFields(passenger, PassengerFields, addresses);
    data["Passenger"] = std::move(passenger);
    return true;
}

bool ExtractTowRequestArrived(UnrealScriptFunctionCallableContext& context, boost::json::object& data)
{
    const auto parameter = FindHookedParameter(
        context.TheStack,
        {.name = L"TowRequestComponent",
         .kind = PropertyKind::Object,
         .lookup = ParameterLookup::InChain,
         .notFound = {L"ServerTowRequestArrived: TowRequestComponent property not found on function\n"},
         .found = Progress(L"ServerTowRequestArrived: found TowRequestComponentProp\n"),
         .noBlock = {L"ServerTowRequestArrived: TowRequestComponent container ptr is null\n"}});
    UObject* component =
        parameter ? ParameterObject(*parameter, {L"ServerTowRequestArrived: TowRequestComponent deref is null\n"})
                  : nullptr;
    if (component == nullptr)
    {
        return false;
    }
    RC::Output::send<RC::LogLevel::Verbose>(L"ServerTowRequestArrived: got TowRequestComponent object\n");

    // Flags is the one optional field here.
    const auto addresses = FieldAddresses(*component, TowRequestFields);
    // Logs 1 or 0 per field, in an order that differs from the table's.
    RC::Output::send<RC::LogLevel::Verbose>(L"ServerTowRequestArrived: Payment={} StartLoc={} DestLoc={} Flags={}\n",
                                            Found(addresses[TowPayment]), Found(addresses[TowStart]),
                                            Found(addresses[TowDestination]), Found(addresses[TowFlags]));
    if (addresses[TowPayment] == nullptr || addresses[TowStart] == nullptr || addresses[TowDestination] == nullptr)
    {
        RC::Output::send<RC::LogLevel::Warning>(L"ServerTowRequestArrived: missing core TowRequest properties\n");
        return false;
    }
    boost::json::object towRequest(data.storage());
    AddFields(towRequest, TowRequestFields, addresses);

    // A missing outer object only warns; the tow request is still written, just without
    // BodyDamage.
    if (const UObject* vehicle = component->GetOuterPrivate())
    {
        if (const void* damage = BodyDamage(*vehicle))
        {
            // Read as a float, the kind BodyDamage checked for.
            towRequest["BodyDamage"] = ReadJsonValue(EngineValue::Float, damage, towRequest.storage());
        }
    }
    else
    {
        RC::Output::send<RC::LogLevel::Warning>(L"ServerTowRequestArrived: could not resolve outer Vehicle\n");
    }
    data["TowRequest"] = std::move(towRequest);
    return true;
}
