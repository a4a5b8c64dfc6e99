-- The soak's game: bursts of up to 200 hooked calls made as fast as the host can, with a short
-- pause after each, until the host is stopped.
local here = arg[0]:match("^(.*/)") or "./"
local traffic = dofile(here .. "halvern_traffic.lua").new()

math.randomseed(tonumber(os.getenv("SOAK_SEED") or "") or os.time())
local bursts = 0
while true do
  for _ = 1, math.random(1, 200) do
    traffic.next()
  end
  -- The host keeps the newest 100000 log lines for Sim.log; emptying it keeps its memory out of the
  -- soak's measure of the mod's.
  Sim.clear_log()
  bursts = bursts + 1
  if bursts % 100 == 0 then
    print(string.format("soak: %d bursts, %d calls", bursts, traffic.made))
  end
  Sim.sleep(math.random(10, 60) / 1000)
end
