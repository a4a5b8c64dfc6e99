-- Members in the other forms the engine gives them (8-bit enumerations and numbers as enum
-- properties, a payment struct of another member name) are read as the game defines them, and
-- those of another width as missing; the events are read back over HTTP as the server writes
-- them (doubles in the serializer's form, 2.5E0). Needs
-- MOD_MANAGEMENT_PORT set to a free port, and curl.
local t = require("testkit")

local port = tonumber(os.getenv("MOD_MANAGEMENT_PORT") or "")
assert(port ~= nil and port > 0, "MOD_MANAGEMENT_PORT must name a port")
local function events_after(since)
    local body = ""
    for _ = 1, 100 do
        local pipe = assert(io.popen("curl -s --max-time 5 'http://127.0.0.1:" .. port .. "/events?since=" .. since .. "'"))
        body = pipe:read("a")
        pipe:close()
        if body ~= "" then break end
        Sim.sleep(0.05) -- the listener binds on its own thread
    end
    local data = {}
    for hook, text in body:gmatch('"hook":"(%w+)","timestamp":%-?%d+,"data":(.-),"_seq":%d+}') do
        data[#data + 1] = hook .. " " .. text
    end
    return data
end

local PC = "/Script/Halvern.HalvernPlayerController:"
local GUID = "0123456789ABCDEF0123456789ABCDEF"
local player = Sim.new("HalvernPlayerController", { PlayerState = Sim.new("HalvernPlayerState", { CharacterGuid = GUID }) })
local function data(members) return '{"CharacterGuid":"' .. GUID .. '",' .. members .. "}" end

Sim.struct("Fare", { { "Amount", "int64" } })
local function passenger_class(name, type_kind)
    Sim.class(name, {
        { "Net_Payment", "Fare" }, { "Net_PassengerType", type_kind }, { "Net_Distance", "float" },
        { "Net_PassengerFlags", "enum32" }, { "Net_LCComfortSatisfaction", "enum32" }, { "Net_TimeLimitPoint", "int32" },
        { "Net_TimeLimitToDestination", "float" }, { "Net_TimeLimitToDestinationFromStart", "float" },
        { "Net_DestinationLocation", "vector" }, { "Net_StartLocation", "vector" },
    })
end
passenger_class("EnumPassengerComponent", "enum8")
passenger_class("WidePassengerComponent", "enum32")
local passenger_values = {
    Net_Payment = { Amount = 300 }, Net_PassengerType = 200, Net_Distance = 2.5, Net_PassengerFlags = -1,
    Net_LCComfortSatisfaction = 4, Net_TimeLimitPoint = 5,
}

Sim.struct("EnumVehiclePart", { { "Slot", "enum8" }, { "Damage", "float" } })
Sim.class("EnumVehicle", { { "Net_Parts", "array<EnumVehiclePart>" } })
Sim.class("FareTowRequestComponent", {
    { "Net_Payment", "Fare" }, { "Net_TowRequestFlags", "enum32" },
    { "Net_StartLocation", "vector" }, { "Net_DestinationAbsoluteLocation", "vector" },
})
local vehicle = Sim.new("EnumVehicle", { Net_Parts = { { Slot = 0, Damage = 0.25 }, { Slot = 1, Damage = 0.5 } } })
local tow = Sim.new("FareTowRequestComponent", { Net_Payment = { Amount = 450 }, Net_TowRequestFlags = 3 }, vehicle)

Sim.struct("EnumMoney", { { "BaseValue", "enum64" } })
Sim.class("EnumCargo", {
    { "Net_CargoKey", "name" }, { "Net_DeliveryId", "enum32" }, { "Net_Payment", "EnumMoney" },
    { "Net_Damage", "float" }, { "Net_Weight", "float" }, { "Net_TimeLeftSeconds", "float" },
    { "Net_DestinationLocation", "vector" }, { "Net_SenderAbsoluteLocation", "vector" },
})
local cargo = Sim.new("EnumCargo", { Net_CargoKey = "Crate", Net_DeliveryId = -7, Net_Payment = { BaseValue = 1200 } })

local lines = t.logged_during(function()
    Sim.call(player, PC .. "ServerPassengerArrived", { PassengerComponent = Sim.new("EnumPassengerComponent", passenger_values) })
    Sim.call(player, PC .. "ServerPassengerArrived", { PassengerComponent = Sim.new("WidePassengerComponent", passenger_values) })
    Sim.call(player, PC .. "ServerTowRequestArrived", { TowRequestComponent = tow })
    Sim.call(player, PC .. "ServerDespawnCargo", { Cargo = cargo })
    Sim.func(PC .. "ServerArrivedAtPolicePatrolPoint", { { "PatrolPointId", "enum32" } })
    Sim.call(player, PC .. "ServerArrivedAtPolicePatrolPoint", { PatrolPointId = -3 })
    -- A list that does not say its elements are objects is read as no list.
    Sim.func(PC .. "ServerCargoArrived", { { "Cargos", "array<>" } })
    Sim.call(player, PC .. "ServerCargoArrived", { Cargos = {} })
end)
t.same_list(lines, {
    "2 Start of hook ServerPassengerArrived", "2 Passenger found\n",
    "2 Start of hook ServerPassengerArrived", "2 Passenger found\n", "2 Missing information\n",
    "2 Data extraction failed or was aborted for hook ServerPassengerArrived",
    "2 Start of hook ServerTowRequestArrived", "2 ServerTowRequestArrived: found TowRequestComponentProp\n",
    "2 ServerTowRequestArrived: got TowRequestComponent object\n",
    "2 ServerTowRequestArrived: Payment=1 StartLoc=1 DestLoc=1 Flags=1\n",
    "2 Start of hook ServerDespawnCargo",
    "2 Start of hook ServerArrivedAtPolicePatrolPoint", "2 ServerArrivedAtPolicePatrolPoint: starting extraction\n",
    "2 ServerArrivedAtPolicePatrolPoint: PatrolPointId=-3\n",
    "2 Start of hook ServerCargoArrived",
    "2 Data extraction failed or was aborted for hook ServerCargoArrived",
}, "lines")

local origin = '{"X":0,"Y":0,"Z":0}'
t.same_list(events_after(0), {
    "ServerPassengerArrived " .. data('"Passenger":{"Net_Payment":300,"Net_PassengerType":200,"Net_Distance":2.5E0,'
        .. '"Net_PassengerFlags":-1,"Net_LCComfortSatisfaction":4,"Net_TimeLimitPoint":5,"Net_TimeLimitToDestination":0E0,'
        .. '"Net_TimeLimitToDestinationFromStart":0E0,"Net_DestinationLocation":' .. origin
        .. ',"Net_StartLocation":' .. origin .. '}'),
    "ServerTowRequestArrived " .. data('"TowRequest":{"Net_Payment":450,"Net_TowRequestFlags":3,"Net_StartLocation":'
        .. origin .. ',"Net_DestinationAbsoluteLocation":' .. origin .. ',"BodyDamage":5E-1}'),
    "ServerDespawnCargo " .. data('"Cargo":{"Net_CargoKey":"Crate","Net_DeliveryId":-7,"Net_Payment":1200,'
        .. '"Net_Damage":0E0,"Net_Weight":0E0,"Net_TimeLeftSeconds":0E0,"Net_DestinationLocation":' .. origin
        .. ',"Net_SenderAbsoluteLocation":' .. origin .. '}'),
    "ServerArrivedAtPolicePatrolPoint " .. data('"PatrolPointId":-3'),
}, "events")
