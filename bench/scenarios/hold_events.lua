-- Makes the 256 hooked calls whose events the mod then holds, for the load test; run the host with
-- --serve so that it goes on serving them until it is stopped.
local here = arg[0]:match("^(.*/)") or "./"
local traffic = dofile(here .. "halvern_traffic.lua").new()

for _ = 1, 256 do
  assert(traffic.next() > 0, "a hooked call ran no callback: is the mod loaded?")
end
print("hold_events: 256 calls made")
