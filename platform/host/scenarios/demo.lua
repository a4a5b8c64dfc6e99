-- The demo scenario: three players of Halvern make all sixteen hooked player-controller calls,
-- over and over, one call every half second, with varied payloads, until the host is stopped
-- (Ctrl-C or SIGTERM). The mod turns each call into an event that its management API serves.
--
-- To write a scenario of your own, copy this file and run it with
--   tessmark-host my-scenario.lua [ARG...]
-- Objects are built with Sim.new(class, values [, outer]) and changed with Sim.set; a hooked
-- function runs with Sim.call(object, path, params), which returns how many hook callbacks ran.

local PlayerController = "/Script/Halvern.HalvernPlayerController:"

-- The same sequence of payloads on every run.
math.randomseed(20240601)

local function randomGuid()
  return string.format("%08X%08X%08X%08X", math.random(0, 0xFFFFFFFF), math.random(0, 0xFFFFFFFF),
    math.random(0, 0xFFFFFFFF), math.random(0, 0xFFFFFFFF))
end

local function randomLocation()
  return {X = math.random(-200000, 200000) + 0.25, Y = math.random(-200000, 200000) - 0.5, Z = math.random(0, 5000)}
end

local function randomFlag()
  return math.random(0, 1) == 1
end

local function pick(list)
  return list[math.random(#list)]
end

local cargoKeys = {"Wood", "Coal", "Fish", "Mail", "SteelBeams", "Pizza"}
local contractItems = {"Logs", "Sand", "Oranges", "Fuel barrels"}
local names = {"Ada", "Bram", "Cyra"}

-- Each player: a controller with a player state (the character GUID that events carry), a
-- company with contracts in progress, three cargos, a passenger and a tow request whose
-- component belongs to a damaged vehicle.
local players = {}
for index, name in ipairs(names) do
  local player = {name = name}
  player.state = Sim.new("HalvernPlayerState", {CharacterGuid = randomGuid()})
  player.contract = randomGuid()
  player.controller = Sim.new("HalvernPlayerController", {
    PlayerState = player.state,
    Companies = {{ContractsInProgress = {{Guid = randomGuid()}, {Guid = player.contract}}}},
  })
  player.cargos = {}
  for slot = 1, 3 do
    player.cargos[slot] = Sim.new("Cargo", {Net_OwnerName = name})
  end
  player.passenger = Sim.new("PassengerComponent", {})
  local vehicle = Sim.new("Vehicle", {Net_Parts = {{Slot = 0, Damage = 0.1}, {Slot = 1, Damage = 0.0}}})
  player.vehicle = vehicle
  player.towRequest = Sim.new("TowRequestComponent", {}, vehicle)
  players[index] = player
end

-- New values for a cargo; its previous mover is another player.
local function refreshCargo(cargo, previousOwner)
  Sim.set(cargo, "Net_CargoKey", pick(cargoKeys))
  Sim.set(cargo, "Net_DeliveryId", math.random(1, 999999))
  Sim.set(cargo, "Net_Payment", {BaseValue = math.random(500, 250000)})
  Sim.set(cargo, "Net_Damage", math.random() * 0.4)
  Sim.set(cargo, "Net_Weight", math.random(20, 24000) + 0.5)
  Sim.set(cargo, "Net_TimeLeftSeconds", math.random(60, 7200))
  Sim.set(cargo, "Net_DestinationLocation", randomLocation())
  Sim.set(cargo, "Net_SenderAbsoluteLocation", randomLocation())
  Sim.set(cargo, "Server_LastMovementOwnerPC", previousOwner.controller)
  return cargo
end

local function otherPlayer(player)
  local others = {}
  for _, candidate in ipairs(players) do
    if candidate ~= player then
      others[#others + 1] = candidate
    end
  end
  return pick(others)
end

local function freshCargo(player)
  return refreshCargo(pick(player.cargos), otherPlayer(player))
end

-- The sixteen hooked calls in the mod's hook-table order, each making its parameters.
local calls = {
  {"ServerCargoArrived", function(player)
    local cargos = {}
    for slot = 1, math.random(1, 3) do
      cargos[slot] = refreshCargo(player.cargos[slot], otherPlayer(player))
    end
    return {Cargos = cargos}
  end},
  {"ServerLoadCargo", function(player) return {Cargo = freshCargo(player), bReposition = randomFlag()} end},
  {"ServerPickupCargo", function(player) return {Cargo = freshCargo(player)} end},
  {"ServerDespawnCargo", function(player) return {Cargo = freshCargo(player)} end},
  {"ServerResetVehicleAt", function() return {AbsoluteLocation = randomLocation()} end},
  {"ServerTeleportCharacter", function()
    return {AbsoluteLocation = randomLocation(), bCharge = randomFlag(), bIsRespawn = randomFlag()}
  end},
  {"ServerTeleportVehicle", function() return {AbsoluteLocation = randomLocation()} end},
  {"ServerRespawnCharacter", function() return {AbsoluteLocation = randomLocation()} end},
  {"ServerSignContract", function()
    return {Contract = {
      Item = pick(contractItems),
      Amount = math.random(1, 40) * 0.5,
      CompletionPayment = {BaseValue = math.random(1000, 90000)},
      Cost = {BaseValue = math.random(0, 5000)},
    }}
  end},
  {"ServerContractCargoDelivered", function(player) return {ContractGuid = player.contract} end},
  {"ServerPassengerArrived", function(player)
    local passenger = player.passenger
    Sim.set(passenger, "Net_Payment", {BaseValue = math.random(200, 15000)})
    Sim.set(passenger, "Net_PassengerType", math.random(0, 4))
    Sim.set(passenger, "Net_Distance", math.random(100, 900000) + 0.5)
    Sim.set(passenger, "Net_PassengerFlags", math.random(0, 15))
    Sim.set(passenger, "Net_LCComfortSatisfaction", math.random(0, 100))
    Sim.set(passenger, "Net_TimeLimitPoint", math.random(0, 3))
    Sim.set(passenger, "Net_TimeLimitToDestination", math.random(60, 1800))
    Sim.set(passenger, "Net_TimeLimitToDestinationFromStart", math.random(60, 1800))
    Sim.set(passenger, "Net_SearchAndRescueRadiusRatio", math.random())
    Sim.set(passenger, "Net_DestinationLocation", randomLocation())
    Sim.set(passenger, "Net_StartLocation", randomLocation())
    return {PassengerComponent = passenger}
  end},
  {"ServerTowRequestArrived", function(player)
    local towRequest = player.towRequest
    Sim.set(towRequest, "Net_Payment", {BaseValue = math.random(1000, 40000)})
    Sim.set(towRequest, "Net_TowRequestFlags", math.random(0, 7))
    Sim.set(towRequest, "Net_StartLocation", randomLocation())
    Sim.set(towRequest, "Net_DestinationAbsoluteLocation", randomLocation())
    Sim.set(player.vehicle, "Net_Parts", {{Slot = 0, Damage = math.random()}, {Slot = 1, Damage = math.random()}})
    return {TowRequestComponent = towRequest}
  end},
  {"ServerArrivedAtPolicePatrolPoint", function() return {PatrolPointId = math.random(1, 64)} end},
  {"ServerSelectPolicePullOverPenaltyResponse", function() return {bWarningOnly = randomFlag()} end},
  {"ServerAddPolicePlayer", function() return {} end},
  {"ServerRemovePolicePlayer", function() return {} end},
}

local step = 0
while true do
  for _, call in ipairs(calls) do
    step = step + 1
    local player = players[(step - 1) % #players + 1]
    local hook, params = call[1], call[2](player)
    local callbacks = Sim.call(player.controller, PlayerController .. hook, params)
    print(string.format("demo: %s %s (%d hook callbacks)", player.name, hook, callbacks))
    Sim.sleep(0.5)
  end
end
