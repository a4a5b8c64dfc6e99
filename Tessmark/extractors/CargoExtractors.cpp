/*
 * Turns the cargo parameters of hooked cargo calls into JSON event data. ReadCargo looks up the
 * listed fields and the money struct on one cargo object and returns its eight-member object or
 * the problem that stopped it. ExtractCargoArrived applies it to the non-null elements of a
 * "Cargos" object array, while ExtractLoadCargo and ExtractDespawnCargo hand their own log texts
 * to ExtractSingleCargo, which reads one "Cargo" parameter. Returning false drops the event, and
 * the single-cargo path writes "Cargo" into data only after a full reading.
 */
#include <extractors/CargoExtractors.hpp>
#include <extractors/Extractors.hpp>
#include <extractors/GameValueReaders.hpp>
#include <extractors/HookedParameter.hpp>

#include <DynamicOutput/Output.hpp>

#include <boost/json/array.hpp>

#include <algorithm>
#include <array>
#include <cstddef>

using namespace RC::Unreal;

namespace
{
// The cargo object's members in order, with "Net_Payment" read from the money struct between the two groups.
constexpr std::array<NamedField, 2> FieldsBeforePayment{{
    {L"Net_CargoKey", "Net_CargoKey", EngineValue::Name},
    {L"Net_DeliveryId", "Net_DeliveryId", EngineValue::Int32},
}};
constexpr std::array<NamedField, 5> FieldsAfterPayment{{
    {L"Net_Damage", "Net_Damage", EngineValue::Float},
    {L"Net_Weight", "Net_Weight", EngineValue::Float},
    {L"Net_TimeLeftSeconds", "Net_TimeLeftSeconds", EngineValue::Float},
    {L"Net_DestinationLocation", "Net_DestinationLocation", EngineValue::Vector},
    {L"Net_SenderAbsoluteLocation", "Net_SenderAbsoluteLocation", EngineValue::Vector},
}};

// True when no address is null, which is the condition for building a cargo object.
template <std::size_t N>
bool AllFound(const std::array<const void*, N>& addresses)
{
    return std::none_of(addresses.begin(), addresses.end(), [](const void* address) { return address == nullptr; });
}

// Texts and extra parameter of the hooks that carry one cargo.
struct SingleCargoHook
{
    // Texts for the parameter lookup when the call has no "Cargo" parameter and when it has no
    // value or object, and the warning for a cargo with a missing field.
    const wchar_t* parameterNotFound;
    const wchar_t* noCargoObject;
    const wchar_t* missingField;
    // Whether bReposition is also copied into data; set for the load hook and not for the despawn
    // hook.
    bool readsReposition;
};

// Finds the "Cargo" object parameter along the function's chain and stores the cargo's object
// under "Cargo". A missing parameter, object or field gives false; only a MissingField reading
// logs a warning here, and a NoMoney reading drops the event without one.
bool ExtractSingleCargo(UnrealScriptFunctionCallableContext& context, boost::json::object& data,
                        const SingleCargoHook& hook)
{
    FFrame& frame = context.TheStack;
    const StepLine noCargoObject{hook.noCargoObject};
    const auto parameter = FindHookedParameter(frame, {.name = L"Cargo",
                                                       .kind = PropertyKind::Object,
                                                       .lookup = ParameterLookup::InChain,
                                                       .notFound = {hook.parameterNotFound},
                                                       .noBlock = noCargoObject});
    // Past this check parameter is non-null, since cargo stays null whenever parameter is missing;
    // the reposition read below relies on that.
    UObject* cargo = parameter ? ParameterObject(*parameter, noCargoObject) : nullptr;
    if (cargo == nullptr)
    {
        return false;
    }
    if (hook.readsReposition)
    {
        // Kept even when the cargo turns out unreadable: it leaves with the dropped event.
        const uint8* flag = OptionalParameterValue(frame, parameter->function, L"bReposition", PropertyKind::Bool);
        // A call without a bReposition parameter just leaves the key out.
        if (flag != nullptr)
        {
            data["bReposition"] = ReadJsonValue(EngineValue::Bool, flag, data.storage());
        }
    }
    auto reading = ReadCargo(*cargo, data.storage());
    if (const auto* problem = std::get_if<CargoProblem>(&reading))
    {
        if (*problem == CargoProblem::MissingField)
        {
            RC::Output::send<RC::LogLevel::Warning>(hook.missingField);
        }
        return false;
    }
    data["Cargo"] = std::move(std::get<boost::json::object>(reading));
    return true;
}
} // namespace

// Payment is checked first, so a cargo lacking both the money struct and other fields reports
// NoMoney. Members go in table order: Net_CargoKey, Net_DeliveryId, Net_Payment, then the five
// after it, eight in all (2 + 1 + 5).
std::variant<boost::json::object, CargoProblem> ReadCargo(UObject& cargo, const boost::json::storage_ptr& storage)
{
    const auto before = FieldAddresses(cargo, FieldsBeforePayment);
    const auto after = FieldAddresses(cargo, FieldsAfterPayment);
    const auto payment = ReadMoney(cargo, &cargo, L"Net_Payment");
    if (!payment)
    {
        return CargoProblem::NoMoney;
    }
    if (!AllFound(before) || !AllFound(after))
    {
        return CargoProblem::MissingField;
    }
    // Sized once: in an event's memory, the tables that growing leaves behind stay until the event goes.
    boost::json::object object(FieldsBeforePayment.size() + 1 + FieldsAfterPayment.size(), storage);
    AddFields(object, FieldsBeforePayment, before);
    object["Net_Payment"] = *payment;
    AddFields(object, FieldsAfterPayment, after);
    return object;
}

bool ExtractCargoArrived(UnrealScriptFunctionCallableContext& context, boost::json::object& data)
{
    const auto parameter = FindHookedParameter(context.TheStack, {.name = L"Cargos", .kind = PropertyKind::ObjectArray});
    if (!parameter)
    {
        return false;
    }
    const uint8* value = parameter->value;
    const EngineArrayView list = ReadEngineArray(value);
    boost::json::array cargos(data.storage());
    // A null element pointer means no iterations, so "Cargos" is stored as an empty array and the
    // event is still kept.
    for (int32 i = 0; list.elements != nullptr && i < list.count; ++i)
    {
        // Elements are object pointers packed end to end: element 2 starts 2 * sizeof(UObject*)
        // bytes in, 16 with 8-byte pointers.
        UObject* cargo = ReadAt<UObject*>(list.elements + static_cast<std::size_t>(i) * sizeof(UObject*));
        if (cargo == nullptr)
        {
            continue;
        }
        auto reading = ReadCargo(*cargo, data.storage());
        if (auto* object = std::get_if<boost::json::object>(&reading))
        {
            cargos.push_back(std::move(*object));
        }
        else if (std::get<CargoProblem>(reading) == CargoProblem::MissingField)
        {
            RC::Output::send<RC::LogLevel::Warning>(L"Skipping cargo in ServerCargoArrived hook due to null property.");
        }
    }
    data["Cargos"] = std::move(cargos);
    return true;
}

bool ExtractLoadCargo(UnrealScriptFunctionCallableContext& context, boost::json::object& data)
{
    static constexpr SingleCargoHook hook{L"ServerLoadCargo: Cargo property not found\n",
                                          L"ServerLoadCargo: Cargo object is null\n",
                                          L"ServerLoadCargo: missing cargo property\n", true};
    return ExtractSingleCargo(context, data, hook);
}

bool ExtractDespawnCargo(UnrealScriptFunctionCallableContext& context, boost::json::object& data)
{
    static constexpr SingleCargoHook hook{L"ServerDespawnCargo: Cargo property not found\n",
                                          L"ServerDespawnCargo: Cargo object is null\n",
                                          L"ServerDespawnCargo: missing cargo property\n", false};
    return ExtractSingleCargo(context, data, hook);
}
