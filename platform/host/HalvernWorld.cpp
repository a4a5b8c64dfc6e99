/*
 * Registers with a Simulation the game's types that the mod reads: structs first, then classes,
 * then the player-controller functions with their parameter lists. Each field or parameter pairs a
 * name with a type name. A type name is either a basic kind such as int32, guid or vector, a
 * struct defined here, or array<...> of one. Each struct is defined before any struct or class
 * that uses it as a field type; for example, Money comes before Contract, Cargo and the payment
 * components.
 */
#include "HalvernWorld.hpp"

#include <string>

namespace Host
{
namespace
{
// Functions are named by this prefix plus their name, e.g. this path followed by
// ServerPickupCargo; the prefix ends in the colon that separates class from function.
const std::wstring PlayerControllerPath = L"/Script/Halvern.HalvernPlayerController:";

// Money wraps a single int64 BaseValue and is the type of every payment and cost field below.
// ContractInProgress precedes Company, whose array holds it, and VehiclePart and PoliceSuspect
// precede the classes whose arrays hold them.
void DefineStructs(Simulation& simulation)
{
    simulation.DefineStruct(L"Money", {{L"BaseValue", L"int64"}});
    simulation.DefineStruct(L"Contract", {
                                             {L"Item", L"string"},
                                             {L"Amount", L"float"},
                                             {L"CompletionPayment", L"Money"},
                                             {L"Cost", L"Money"},
                                         });
    simulation.DefineStruct(L"ContractInProgress", {{L"Guid", L"guid"}});
    simulation.DefineStruct(L"Company", {{L"ContractsInProgress", L"array<ContractInProgress>"}});
    simulation.DefineStruct(L"VehiclePart", {{L"Slot", L"uint8"}, {L"Damage", L"float"}});
    simulation.DefineStruct(L"PoliceSuspect", {{L"Character", L"object"}, {L"LastSeenLocation", L"vector"}});
}

// Fields of kind object, such as the controller's PlayerState and Cargo's
// Server_LastMovementOwnerPC, hold references to other objects rather than nested values. Fields
// naming a struct, such as Net_Payment, hold that struct's fields inline.
void DefineClasses(Simulation& simulation)
{
    simulation.DefineClass(L"HalvernPlayerState", {{L"CharacterGuid", L"guid"}});
    simulation.DefineClass(L"HalvernPlayerController", {
                                                           {L"PlayerState", L"object"},
                                                           {L"Companies", L"array<Company>"},
                                                       });
    simulation.DefineClass(L"Cargo", {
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
                                     });
    simulation.DefineClass(L"PassengerComponent", {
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
                                                  });
    simulation.DefineClass(L"TowRequestComponent", {
                                                       {L"Net_Payment", L"Money"},
                                                       {L"Net_TowRequestFlags", L"int32"},
                                                       {L"Net_StartLocation", L"vector"},
                                                       {L"Net_DestinationAbsoluteLocation", L"vector"},
                                                   });
    // Vehicle's parts and PoliceObject's suspects are arrays of structs from DefineStructs rather
    // than arrays of objects, so each element is a table of fields.
    simulation.DefineClass(L"Vehicle", {{L"Net_Parts", L"array<VehiclePart>"}});
    simulation.DefineClass(L"PoliceObject", {{L"Net_Suspects", L"array<PoliceSuspect>"}});
    simulation.DefineClass(L"Character", {{L"RelativeLocation", L"vector"}});
}

void DefinePlayerControllerFunctions(Simulation& simulation)
{
    // Each entry is a function name with its parameter list. ServerSignContract takes a Contract
    // struct by value, while the cargo, passenger and tow functions take objects.
    // ServerCargoArrived takes an array of objects. The two police-player functions take no
    // parameters.
    const std::pair<const wchar_t*, RC::StandIn::FieldList> functions[] = {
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
    // Concatenating the std::wstring prefix with the wide name literal builds each full function
    // path.
    for (const auto& [name, params] : functions)
    {
        simulation.DefineFunction(PlayerControllerPath + name, params);
    }
}
} // namespace

// Runs the three steps in dependency order: field types are defined before the classes and
// functions that use them.
void DefineHalvernWorld(Simulation& simulation)
{
    DefineStructs(simulation);
    DefineClasses(simulation);
    DefinePlayerControllerFunctions(simulation);
}
} // namespace Host
