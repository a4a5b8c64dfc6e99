#pragma once

// The per-call extractors: each reads one hooked call's parameters and the game objects
// behind them and adds the call's payload to the event's data object. Each has the
// EventExtractor form: true keeps the event, false drops it.

#include <Unreal/FFrame.hpp>

#include <boost/json/object.hpp>

// Cargo
bool ExtractCargoArrived(RC::Unreal::UnrealScriptFunctionCallableContext& context, boost::json::object& data);
bool ExtractLoadCargo(RC::Unreal::UnrealScriptFunctionCallableContext& context, boost::json::object& data);
bool ExtractPickupCargo(RC::Unreal::UnrealScriptFunctionCallableContext& context, boost::json::object& data);
bool ExtractDespawnCargo(RC::Unreal::UnrealScriptFunctionCallableContext& context, boost::json::object& data);

// Movement
bool ExtractTeleportCharacter(RC::Unreal::UnrealScriptFunctionCallableContext& context, boost::json::object& data);
bool ExtractTeleportVehicle(RC::Unreal::UnrealScriptFunctionCallableContext& context, boost::json::object& data);
bool ExtractRespawnCharacter(RC::Unreal::UnrealScriptFunctionCallableContext& context, boost::json::object& data);

// Contracts
bool ExtractSignContract(RC::Unreal::UnrealScriptFunctionCallableContext& context, boost::json::object& data);
bool ExtractContractCargoDelivered(RC::Unreal::UnrealScriptFunctionCallableContext& context,
                                   boost::json::object& data);

// Passengers and tow requests
bool ExtractPassengerArrived(RC::Unreal::UnrealScriptFunctionCallableContext& context, boost::json::object& data);
bool ExtractTowRequestArrived(RC::Unreal::UnrealScriptFunctionCallableContext& context, boost::json::object& data);

// Police
bool ExtractArrivedAtPolicePatrolPoint(RC::Unreal::UnrealScriptFunctionCallableContext& context,
                                       boost::json::object& data);
bool ExtractSelectPolicePullOverPenaltyResponse(RC::Unreal::UnrealScriptFunctionCallableContext& context,
                                                boost::json::object& data);
