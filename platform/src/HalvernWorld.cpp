/*
 * Describes one fixed world as data: struct types and class types, each listed as field-name and
 * type-name pairs, plus player-controller functions with their parameter lists. Type names are
 * plain strings, so a field names another entry ("Money", "array<Company>") rather than linking to
 * it, and nothing here checks that a named type exists. Function names become full paths through
 * HalvernFunctionPath. HalvernWorld builds the whole definition once and returns that same object
 * on every call.
 */
#include <StandIn/HalvernWorld.hpp>

namespace RC::StandIn
{
namespace
{
// Each struct that a later struct uses as a field type (Money, ContractInProgress) appears before
// the struct that uses it. The trailing list is empty for every entry.
std::vector<TypeDefinition> Structs()
{
    return {
        {L"Money", {{L"BaseValue", L"int64"}}, {}},
        {L"Contract",
         {{L"Item", L"string"}, {L"Amount", L"float"}, {L"CompletionPayment", L"Money"}, {L"Cost", L"Money"}},
         {}},
        {L"ContractInProgress", {{L"Guid", L"guid"}}, {}},
        {L"Company", {{L"ContractsInProgress", L"array<ContractInProgress>"}}, {}},
        {L"VehiclePart", {{L"Slot", L"uint8"}, {L"Damage", L"float"}}, {}},
        {L"PoliceSuspect", {{L"Character", L"object"}, {L"LastSeenLocation", L"vector"}}, {}},
    };
}

// Field types here may name the structs above, directly or inside array<...>, as Company and
// VehiclePart are.
std::vector<TypeDefinition> Classes()
{
    return {
        {L"HalvernPlayerState", {{L"CharacterGuid", L"guid"}}, {}},
        {L"HalvernPlayerController", {{L"PlayerState", L"object"}, {L"Companies", L"array<Company>"}}, {}},
        {L"Cargo",
         {
             {L"Net_CargoKey", L"name"},
             {L"Net_DeliveryId", L"int32"},
             {L"Net_Payment", L"Money"},
             {L"Net_Damage", L"float"},
             {L"Net_Weight", L"float"},
             {L"Net_TimeLeftSeconds", L"float"},
             {L"Net_DestinationLocation", L"vector"},
             {L"Net_SenderAbsoluteLocation", L"vector"},
             {L"Net_OwnerName", L"string"},
             {L"Server_LastMovementOwnerPC", L"object"},
         },
         {}},
        {L"PassengerComponent",
         {
             {L"Net_Payment", L"Money"},
             {L"Net_PassengerType", L"uint8"},
             {L"Net_Distance", L"float"},
             {L"Net_PassengerFlags", L"int32"},
             {L"Net_LCComfortSatisfaction", L"int32"},
             {L"Net_TimeLimitPoint", L"int32"},
             {L"Net_TimeLimitToDestination", L"float"},
             {L"Net_TimeLimitToDestinationFromStart", L"float"},
             {L"Net_SearchAndRescueRadiusRatio", L"float"},
             {L"Net_DestinationLocation", L"vector"},
             {L"Net_StartLocation", L"vector"},
         },
         {}},
        {L"TowRequestComponent",
         {
             {L"Net_Payment", L"Money"},
             {L"Net_TowRequestFlags", L"int32"},
             {L"Net_StartLocation", L"vector"},
             {L"Net_DestinationAbsoluteLocation", L"vector"},
         },
         {}},
        {L"Vehicle", {{L"Net_Parts", L"array<VehiclePart>"}}, {}},
        {L"PoliceObject", {{L"Net_Suspects", L"array<PoliceSuspect>"}}, {}},
        {L"Character", {{L"RelativeLocation", L"vector"}}, {}},
    };
}

std::vector<FunctionDefinition> PlayerControllerFunctions()
{
    // A function without parameters, such as ServerAddPolicePlayer, gets an empty field list, and
    // entries keep their table order.
    const std::pair<const wchar_t*, FieldList> functions[] = {
        {L"ServerCargoArrived", {{L"Cargos", L"array<object>"}}},
        {L"ServerLoadCargo", {{L"Cargo", L"object"}, {L"bReposition", L"bool"}}},
        {L"ServerPickupCargo", {{L"Cargo", L"object"}}},
        {L"ServerDespawnCargo", {{L"Cargo", L"object"}}},
        {L"ServerResetVehicleAt", {{L"AbsoluteLocation", L"vector"}}},
        {L"ServerTeleportCharacter",
         {{L"AbsoluteLocation", L"vector"}, {L"bCharge", L"bool"}, {L"bIsRespawn", L"bool"}}},
        {L"ServerTeleportVehicle", {{L"AbsoluteLocation", L"vector"}}},
        {L"ServerRespawnCharacter", {{L"AbsoluteLocation", L"vector"}}},
        {L"ServerSignContract", {{L"Contract", L"Contract"}}},
        {L"ServerContractCargoDelivered", {{L"ContractGuid", L"guid"}}},
        {L"ServerPassengerArrived", {{L"PassengerComponent", L"object"}}},
        {L"ServerTowRequestArrived", {{L"TowRequestComponent", L"object"}}},
        {L"ServerArrivedAtPolicePatrolPoint", {{L"PatrolPointId", L"int32"}}},
        {L"ServerSelectPolicePullOverPenaltyResponse", {{L"bWarningOnly", L"bool"}}},
        {L"ServerAddPolicePlayer", {}},
        {L"ServerRemovePolicePlayer", {}},
    };
    std::vector<FunctionDefinition> definitions;
    for (const auto& [name, params] : functions)
    {
        definitions.push_back({HalvernFunctionPath(name), params});
    }
    return definitions;
}
} // namespace

// Plain concatenation with no separator inserted, so for "ServerLoadCargo" the result is
// HalvernControllerPath followed directly by ServerLoadCargo.
std::wstring HalvernFunctionPath(std::wstring_view shortName)
{
    return std::wstring(HalvernControllerPath) + std::wstring(shortName);
}

const WorldDefinition& HalvernWorld()
{
    // The function-local static is built on the first call only, and C++ guarantees a single
    // initialisation across threads. Later calls return the same object, and references to it stay
    // valid until the program exits.
    static const WorldDefinition definition{Structs(), Classes(), PlayerControllerFunctions()};
    return definition;
}
} // namespace RC::StandIn
