-- Makes 256 "ServerCargoArrived" calls with two cargos each, whose events the mod then holds, for
-- the comparison of "/events" with nginx; run the host with --serve so that it goes on serving them.
local here = arg[0]:match("^(.*/)") or "./"
local traffic = dofile(here .. "halvern_traffic.lua")

local player = traffic.newPlayer("1A2B3C4D000100020003000400050006")
local cargos = {traffic.newCargo(1), traffic.newCargo(2)}
for _ = 1, 256 do
  assert(Sim.call(player, traffic.CONTROLLER .. "ServerCargoArrived", {Cargos = cargos}) > 0,
    "a hooked call ran no callback: is the mod loaded?")
end
print("hold_cargo_events: 256 calls made")
