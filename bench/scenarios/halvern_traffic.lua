-- Hooked player-controller calls for the load and soak scenarios: two players taking turns at a
-- fixed rotation of calls, small and large payloads alike, each of which the mod turns into one
-- event. Load it with dofile and call traffic.new().
local traffic = {}

local CONTROLLER = "/Script/Halvern.HalvernPlayerController:"

local function location(n)
  return {X = (n * 37) % 200000 - 100000 + 0.25, Y = (n * 91) % 150000 - 75000 - 0.5, Z = n % 4000}
end

local function newPlayer(guid)
  return Sim.new("HalvernPlayerController", {PlayerState = Sim.new("HalvernPlayerState", {CharacterGuid = guid})})
end

local function newCargo(n)
  return Sim.new("Cargo", {
    Net_CargoKey = "SteelBeams",
    Net_DeliveryId = 100000 + n,
    Net_Payment = {BaseValue = 125000 + n},
    Net_Damage = 0.125,
    Net_Weight = 18250.5,
    Net_TimeLeftSeconds = 3600,
    Net_DestinationLocation = location(n),
    Net_SenderAbsoluteLocation = location(n + 1),
  })
end

-- The rotation: the hook and the parameters of its n-th call.
local rotation = {
  {"ServerCargoArrived", function(self) return {Cargos = self.cargos} end},
  {"ServerLoadCargo", function(self, n) return {Cargo = self.cargos[n % #self.cargos + 1], bReposition = n % 2 == 0} end},
  {"ServerTeleportCharacter", function(_, n) return {AbsoluteLocation = location(n), bCharge = true, bIsRespawn = false} end},
  {"ServerArrivedAtPolicePatrolPoint", function(_, n) return {PatrolPointId = n % 64} end},
  {"ServerSelectPolicePullOverPenaltyResponse", function(_, n) return {bWarningOnly = n % 3 == 0} end},
  {"ServerAddPolicePlayer", function() return {} end},
}

traffic.CONTROLLER = CONTROLLER
traffic.newPlayer = newPlayer
traffic.newCargo = newCargo

function traffic.new()
  local self = {
    players = {newPlayer("1A2B3C4D000100020003000400050006"), newPlayer("0000B0B0000000070000000800000009")},
    cargos = {},
    made = 0,
  }
  for slot = 1, 3 do
    self.cargos[slot] = newCargo(slot)
  end

  -- Makes the next call of the rotation; returns how many hook callbacks ran.
  function self.next()
    self.made = self.made + 1
    local n = self.made
    local hook, params = rotation[(n - 1) % #rotation + 1][1], rotation[(n - 1) % #rotation + 1][2](self, n)
    return Sim.call(self.players[n % #self.players + 1], CONTROLLER .. hook, params)
  end

  return self
end

return traffic
