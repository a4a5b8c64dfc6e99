/*
 * On engine start-up, hooks each listed player-controller function so that its calls become named
 * events, and on Lua start registers two functions for scripts. Each table row pairs an event name
 * with an optional extractor. The event name doubles as the hooked function's name, appended to
 * the controller class path.
 */
#include <mod/TessmarkMod.hpp>

#include <extractors/Extractors.hpp>
#include <extractors/LuaFunctions.hpp>
#include <mod/HookManager.hpp>
#include <mod/TextConversion.hpp>
#include <server/Webserver.hpp>

#include <LuaMadeSimple/LuaMadeSimple.hpp>

#include <array>
#include <string>
#include <utility>

namespace
{
using ExtractorFunction = bool (*)(RC::Unreal::UnrealScriptFunctionCallableContext&, boost::json::object&);

// One hooked function: the event name to emit and how its payload is filled in.
struct HookRow
{
    const char* eventName;       // also the function's name after the class path
    ExtractorFunction extractor; // null: the event carries the player's GUID alone
};

// Ends in ':' so that appending a function name gives the full path, as in
// "...PlayerController:ServerLoadCargo".
constexpr const wchar_t* PlayerControllerPath = L"/Script/Halvern.HalvernPlayerController:";

// Registration order matters: the registry, its log lines and the release all follow it.
constexpr std::array<HookRow, 16> HookTable{{
    {"ServerCargoArrived", ExtractCargoArrived},
    {"ServerLoadCargo", ExtractLoadCargo},
    {"ServerPickupCargo", ExtractPickupCargo},
    {"ServerDespawnCargo", ExtractDespawnCargo},
    {"ServerResetVehicleAt", nullptr},
    {"ServerTeleportCharacter", ExtractTeleportCharacter},
    {"ServerTeleportVehicle", ExtractTeleportVehicle},
    {"ServerRespawnCharacter", ExtractRespawnCharacter},
    {"ServerSignContract", ExtractSignContract},
    {"ServerContractCargoDelivered", ExtractContractCargoDelivered},
    {"ServerPassengerArrived", ExtractPassengerArrived},
    {"ServerTowRequestArrived", ExtractTowRequestArrived},
    {"ServerArrivedAtPolicePatrolPoint", ExtractArrivedAtPolicePatrolPoint},
    {"ServerSelectPolicePullOverPenaltyResponse", ExtractSelectPolicePullOverPenaltyResponse},
    {"ServerAddPolicePlayer", nullptr},
    {"ServerRemovePolicePlayer", nullptr},
}};
} // namespace

void Tessmark::on_unreal_init()
{
    // A repeated start-up must not leave each function hooked twice.
    HookManager::UnregisterAllHooks();
    // Touched before any hook is registered, so that the instance exists before a hooked call can
    // produce an event.
    Webserver::GetInstance();
    for (const HookRow& row : HookTable)
    {
        const std::string eventName{row.eventName};
        // ToWide throws std::range_error on ill-formed UTF-8; the table's names are plain ASCII.
        const std::wstring path = PlayerControllerPath + ToWide(eventName);
        // A null row becomes a default EventExtractor rather than one wrapping a null function
        // pointer.
        EventExtractor extractor = row.extractor != nullptr ? EventExtractor{row.extractor} : EventExtractor{};
        HookManager::RegisterPlayerEventHook(path, eventName, std::move(extractor));
    }
}

void Tessmark::on_lua_start(RC::LuaMadeSimple::Lua& lua, RC::LuaMadeSimple::Lua& /*mainLua*/,
                            RC::LuaMadeSimple::Lua& /*asyncLua*/, std::vector<RC::LuaMadeSimple::Lua*>& /*hookLuas*/)
{
    // Each function is exposed to Lua under the same name it has in C++.
    lua.register_function("ExportStructAsText", ExportStructAsText);
    lua.register_function("AddPoliceSuspect", AddPoliceSuspect);
}
