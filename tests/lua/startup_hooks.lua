-- The mod's start-up as the loader runs it: sixteen player-controller hooks in a fixed order,
-- each carrying its own event name, and the two Lua functions on the first state.
local t = require("testkit")

local CONTROLLER = "/Script/Halvern.HalvernPlayerController:"
local HOOKS = {
    "ServerCargoArrived", "ServerLoadCargo", "ServerPickupCargo", "ServerDespawnCargo",
    "ServerResetVehicleAt", "ServerTeleportCharacter", "ServerTeleportVehicle", "ServerRespawnCharacter",
    "ServerSignContract", "ServerContractCargoDelivered", "ServerPassengerArrived", "ServerTowRequestArrived",
    "ServerArrivedAtPolicePatrolPoint", "ServerSelectPolicePullOverPenaltyResponse",
    "ServerAddPolicePlayer", "ServerRemovePolicePlayer",
}

-- Everything the output received before the script ran; hook ids and the port are the
-- loader's and the environment's, so they are masked.
do
    local startup = {}
    for _, line in ipairs(Sim.log()) do
        local text = line.text:gsub("^(Registered hook for .+ with IDs )%(%-?%d+, %-?%d+%)$", "%1(#, #)")
            :gsub("^(%[Tessmark%] API server listening at )%-?%d+\n$", "%1#\n")
        startup[#startup + 1] = line.level .. " " .. text
    end
    local expected = {
        "2 [Tessmark] mod loaded\n",
        "1 Unregistering 0 hooks...",
        "1 All hooks unregistered.",
        "2 [Tessmark] API server listening at #\n",
    }
    for _, name in ipairs(HOOKS) do
        expected[#expected + 1] = "2 Registered hook for " .. CONTROLLER .. name .. " with IDs (#, #)"
    end
    t.same_list(startup, expected, "start-up log")
end

-- Each function is hooked exactly once (one registration runs the capture callback and its
-- empty companion), and the capture reports the function's own name.
do
    local state = Sim.new("HalvernPlayerState", { CharacterGuid = "000000010000000200000003000000AB" })
    local controller = Sim.new("HalvernPlayerController", { PlayerState = state })
    for _, name in ipairs(HOOKS) do
        local lines, ran = t.logged_during(function() return Sim.call(controller, CONTROLLER .. name, {}) end)
        assert(ran == 2, name .. ": " .. ran .. " hook callbacks ran")
        assert(lines[1] == "2 Start of hook " .. name, name .. ": first line was " .. tostring(lines[1]))
    end
end

assert(type(ExportStructAsText) == "function" and type(AddPoliceSuspect) == "function",
    "the Lua functions must be registered on the first state")
