-- The whole road: hooked calls become events that an HTTP client reads from "/events" and from
-- "/events/stream". Needs MOD_MANAGEMENT_PORT set to a free port, and curl.
local t = require("testkit")

local started = os.time()
local port = tonumber(os.getenv("MOD_MANAGEMENT_PORT") or "")
assert(port ~= nil and port > 0, "MOD_MANAGEMENT_PORT must name a port")
local base = "http://127.0.0.1:" .. port

local function curl(options, target)
    local pipe = assert(io.popen("curl -s " .. options .. " '" .. base .. target .. "'"))
    local body = pipe:read("a")
    pipe:close()
    return body
end

-- The listener binds on its own thread; give it a moment.
local status = ""
for _ = 1, 100 do
    status = curl("--max-time 5", "/status")
    if status ~= "" then break end
    Sim.sleep(0.05)
end
assert(status == '{"message":"mods management server is running"}', "status reply: " .. status)

-- Two players doing each of the sixteen calls once.
local CONTROLLER = "/Script/Halvern.HalvernPlayerController:"
local ALICE = "0000A11C000000010000000200000003"
local BOB = "00000B0B00000004000000050000000F"
local CONTRACT = "C0FFEE00000000010000000200000003"
local DELIVERY = "D311BE4E000000AA000000BB000000CC"

local function player(guid, values)
    values.PlayerState = Sim.new("HalvernPlayerState", { CharacterGuid = guid })
    return Sim.new("HalvernPlayerController", values)
end
local alice = player(ALICE, { Companies = { { ContractsInProgress = { { Guid = CONTRACT } } } } })
local bob = player(BOB, {})

local cargo = Sim.new("Cargo", {
    Net_CargoKey = "Crate", Net_DeliveryId = 7, Net_Payment = { BaseValue = 1200 }, Net_Weight = 80,
    Net_TimeLeftSeconds = 90, Net_DestinationLocation = { X = 100.4, Y = -200.5, Z = 0.5 },
    Net_SenderAbsoluteLocation = { X = 1, Y = 2, Z = 3 }, Net_OwnerName = "Alice", Server_LastMovementOwnerPC = bob,
})
local passenger = Sim.new("PassengerComponent", {
    Net_Payment = { BaseValue = 300 }, Net_PassengerType = 2, Net_Distance = 1500, Net_PassengerFlags = 5,
    Net_DestinationLocation = { X = 4, Y = 5, Z = 6 }, Net_StartLocation = { X = 7, Y = 8, Z = 9 },
})
local vehicle = Sim.new("Vehicle", { Net_Parts = { { Slot = 0, Damage = 0.25 }, { Slot = 1, Damage = 0.5 } } })
local tow = Sim.new("TowRequestComponent", {
    Net_Payment = { BaseValue = 450 }, Net_TowRequestFlags = 3,
    Net_StartLocation = { X = 10, Y = 20, Z = 30 }, Net_DestinationAbsoluteLocation = { X = -10, Y = -20, Z = -30 },
}, vehicle)

local function only(guid, rest)
    return '{"CharacterGuid":"' .. guid .. '"' .. (rest or "") .. "}"
end

-- Each call's data, given whole ("data") or by telling fragments ("part", "part2").
local calls = {
    { alice, "ServerCargoArrived", { Cargos = { cargo } },
        part = '"Cargos":[{"Net_CargoKey":"Crate","Net_DeliveryId":7,"Net_Payment":1200,' },
    { bob, "ServerLoadCargo", { Cargo = cargo, bReposition = true },
        part = '"bReposition":true,"Cargo":{"Net_CargoKey":"Crate",' },
    { alice, "ServerPickupCargo", { Cargo = cargo },
        part = '"Net_OwnerName":"Alice","PreviousOwnerCharacterGuid":"' .. BOB .. '"}}' },
    { bob, "ServerDespawnCargo", { Cargo = cargo }, part = '"Cargo":{"Net_CargoKey":"Crate",' },
    { alice, "ServerResetVehicleAt", { AbsoluteLocation = { X = 1, Y = 2, Z = 3 } }, data = only(ALICE) },
    { bob, "ServerTeleportCharacter", { AbsoluteLocation = { X = 100.4, Y = -200.5, Z = 0.5 }, bCharge = true },
        data = only(BOB, ',"AbsoluteLocation":{"X":100,"Y":-201,"Z":1},"bCharge":true,"bIsRespawn":false') },
    { alice, "ServerTeleportVehicle", { AbsoluteLocation = { X = -7, Y = 8, Z = 9 } },
        data = only(ALICE, ',"AbsoluteLocation":{"X":-7,"Y":8,"Z":9}') },
    { bob, "ServerRespawnCharacter", { AbsoluteLocation = { X = 0, Y = 0, Z = -2.5 } },
        data = only(BOB, ',"AbsoluteLocation":{"X":0,"Y":0,"Z":-3}') },
    { alice, "ServerSignContract", { Contract = { Item = "Timber", Amount = 3, Cost = { BaseValue = 20 } } },
        part = '"Contract":{"Item":"Timber","Amount":', part2 = '"ContractGuid":"' .. CONTRACT .. '"}' },
    { bob, "ServerContractCargoDelivered", { ContractGuid = DELIVERY },
        data = only(BOB, ',"ContractGuid":"' .. DELIVERY .. '"') },
    { alice, "ServerPassengerArrived", { PassengerComponent = passenger },
        part = '"Passenger":{"Net_Payment":300,"Net_PassengerType":2,' },
    { bob, "ServerTowRequestArrived", { TowRequestComponent = tow },
        part = '"TowRequest":{"Net_Payment":450,"Net_TowRequestFlags":3,"Net_StartLocation":{"X":10,"Y":20,"Z":30},'
            .. '"Net_DestinationAbsoluteLocation":{"X":-10,"Y":-20,"Z":-30},"BodyDamage":' },
    { alice, "ServerArrivedAtPolicePatrolPoint", { PatrolPointId = -3 }, data = only(ALICE, ',"PatrolPointId":-3') },
    { bob, "ServerSelectPolicePullOverPenaltyResponse", { bWarningOnly = true },
        data = only(BOB, ',"bWarningOnly":true') },
    { alice, "ServerAddPolicePlayer", {}, data = only(ALICE) },
    { bob, "ServerRemovePolicePlayer", {}, data = only(BOB) },
}
for _, call in ipairs(calls) do
    assert(Sim.call(call[1], CONTROLLER .. call[2], call[3]) == 2, call[2] .. ": not hooked once")
end

local function parse_events(body)
    local events = {}
    local pattern = '({"hook":"(%w+)","timestamp":(%-?%d+),"data":(.-),"_seq":(%d+)})'
    for raw, hook, timestamp, data, seq in body:gmatch(pattern) do
        events[#events + 1] = {
            raw = raw, hook = hook, timestamp = tonumber(timestamp), data = data, seq = tonumber(seq),
        }
    end
    return events
end

local function raws(events, from)
    local texts = {}
    for i = from or 1, #events do
        texts[#texts + 1] = events[i].raw
    end
    return texts
end

-- "/events": every event in call order, numbered from 1, with its player and payload.
local body = curl("--max-time 5", "/events")
local events = parse_events(body)
assert(#events == #calls, #events .. " events in: " .. body)
assert(body == '{"events":[' .. table.concat(raws(events), ",") .. "]}", "unexpected reply text: " .. body)
for i, call in ipairs(calls) do
    local event = events[i]
    assert(event.hook == call[2] and event.seq == i, "event " .. i .. ": " .. event.raw)
    assert(event.timestamp >= started and event.timestamp <= os.time(), "timestamp of " .. event.raw)
    local guid = call[1] == alice and ALICE or BOB
    local player_member = '{"CharacterGuid":"' .. guid .. '"'
    assert(event.data:sub(1, #player_member) == player_member, call[2] .. ": player in " .. event.data)
    if call.data then
        assert(event.data == call.data, call[2] .. ": data " .. event.data)
    end
    for _, fragment in ipairs({ call.part, call.part2 }) do
        assert(t.contains(event.data, fragment), call[2] .. ": no " .. fragment .. " in " .. event.data)
    end
end

-- "?since=" gives only the later events.
local later = parse_events(curl("--max-time 5", "/events?since=14"))
t.same_list(raws(later), raws(events, 15), "events after 14")

-- The stream replays the log as frames "id: epoch:seq" whose data is the event's text.
local function frames_text(epoch, list)
    local text = {}
    for _, event in ipairs(list) do
        text[#text + 1] = "id: " .. epoch .. ":" .. event.seq .. "\ndata: " .. event.raw .. "\n\n"
    end
    return table.concat(text)
end

-- The server notices a closed stream only at its next write, so this script opens just two.
-- The first replays the log, then receives the next event as it happens.
local stream = assert(io.popen("curl -s -N --max-time 4 '" .. base .. "/events/stream'"))
local replayed = {}
for _ = 1, 3 * #events do
    replayed[#replayed + 1] = assert(stream:read("L"), "the stream ended during the replay")
end
local replay = table.concat(replayed)
local epoch = tonumber(replay:match("^id: (%d+):1\n"))
assert(epoch ~= nil and epoch >= started - 5 and epoch <= os.time(), "first frame: " .. replay:sub(1, 200))
assert(replay == frames_text(epoch, events), "replay: " .. replay)

assert(Sim.call(bob, CONTROLLER .. "ServerAddPolicePlayer", {}) == 2)
local live = stream:read("a")
stream:close()
local newest = parse_events(live)
assert(#newest == 1 and newest[1].seq == 17 and newest[1].data == only(BOB), "live: " .. live)
assert(live == frames_text(epoch, newest), "live: " .. live)
events[17] = newest[1]

-- The second resumes after 14: 15 to 17 only, without a missed-events comment.
local resumed = curl("-N --max-time 2 -H 'Last-Event-ID: " .. epoch .. ":14'", "/events/stream")
assert(resumed == frames_text(epoch, { events[15], events[16], events[17] }), "resumed: " .. resumed)
