/*
 * Records a hooked cargo pickup. The Cargo object parameter, found on the native function only,
 * must hold a name-kind "Net_CargoKey". Everything else is added under "Cargo" only when it can be
 * read: the optional number fields, the money "Net_Payment", the owner name and the character GUID
 * of the controller that last moved the cargo.
 */
#include <extractors/Extractors.hpp>
#include <extractors/GameValueReaders.hpp>
#include <extractors/HookedParameter.hpp>

#include <mod/PlayerGuid.hpp>

#include <DynamicOutput/Output.hpp>

#include <array>
#include <optional>
#include <string>

using namespace RC::Unreal;

namespace
{
// Optional members after "Net_CargoKey", in the object's order.
constexpr std::array<NamedField, 4> OptionalFields{{
    {L"Net_DeliveryId", "Net_DeliveryId", EngineValue::Int32},
    {L"Net_Damage", "Net_Damage", EngineValue::Float},
    {L"Net_Weight", "Net_Weight", EngineValue::Float},
    {L"Net_TimeLeftSeconds", "Net_TimeLeftSeconds", EngineValue::Float},
}};

std::optional<std::string> OwnerName(const UObject& cargo)
{
    const uint8* text = FieldValueOfKind(cargo, L"Net_OwnerName", PropertyKind::String);
    if (text == nullptr)
    {
        return std::nullopt;
    }
    // The field is known to be a string property, so its bytes are read as an FString and
    // converted to UTF-8.
    return StringToUtf8(*reinterpret_cast<const FString*>(text));
}

// The character GUID of the player controller that last moved the cargo, found the way the
// hooked player's own GUID is found.
std::optional<std::string> PreviousOwnerCharacterGuid(const UObject& cargo, FFrame& frame)
{
    const uint8* owner = FieldValueOfKind(cargo, L"Server_LastMovementOwnerPC", PropertyKind::Object);
    if (owner == nullptr)
    {
        return std::nullopt;
    }
    UObject* controller = ReadAt<UObject*>(owner);
    // A missing field and one holding a null controller both give no GUID.
    if (controller == nullptr)
    {
        return std::nullopt;
    }
    // A context with the controller as its object and the hooked call's frame, so the GUID lookup
    // runs on the controller instead of the hooked object.
    UnrealScriptFunctionCallableContext ownerContext{controller, frame};
    return GetPlayerCharacterGuid(ownerContext);
}
} // namespace

bool ExtractPickupCargo(UnrealScriptFunctionCallableContext& context, boost::json::object& data)
{
    FFrame& frame = context.TheStack;
    // Only the native function: this hook does not fall back to the script code pointer.
    const StepLine noCargoObject{L"ServerPickupCargo: Cargo object is null\n"};
    // noCargoObject doubles as the line for a missing parameter block, so that case and a null
    // Cargo pointer log the same text; found and blockFound stay silent.
    const auto parameter =
        FindHookedParameter(frame, {.name = L"Cargo",
                                    .kind = PropertyKind::Object,
                                    .function = FunctionLookup::NativeOnly,
                                    .noFunction = {L"ServerPickupCargo: FunctionBeingExecuted is null\n"},
                                    .notFound = {L"ServerPickupCargo: Cargo property not found\n"},
                                    .noBlock = noCargoObject});
    UObject* cargo = parameter ? ParameterObject(*parameter, noCargoObject) : nullptr;
    if (cargo == nullptr)
    {
        return false;
    }
    const void* key = FieldValueOfKind(*cargo, L"Net_CargoKey", PropertyKind::Name);
    const auto optionalAddresses = FieldAddresses(*cargo, OptionalFields);
    // Only the key is required; a missing key drops the event with a warning.
    if (key == nullptr)
    {
        RC::Output::send<RC::LogLevel::Warning>(L"ServerPickupCargo: CargoKey is null\n");
        return false;
    }

    boost::json::object object(data.storage());
    object["Net_CargoKey"] = ReadJsonValue(EngineValue::Name, key, object.storage());
    AddFields(object, OptionalFields, optionalAddresses);
    if (const auto payment = ReadMoney(*cargo, cargo, L"Net_Payment"))
    {
        object["Net_Payment"] = *payment;
    }
    if (auto ownerName = OwnerName(*cargo))
    {
        object["Net_OwnerName"] = std::move(*ownerName);
    }
    if (auto previousOwner = PreviousOwnerCharacterGuid(*cargo, frame))
    {
        object["PreviousOwnerCharacterGuid"] = std::move(*previousOwner);
    }
    data["Cargo"] = std::move(object);
    return true;
}
