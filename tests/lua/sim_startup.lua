-- What the host does before the script: the mod's start-up calls in order, three fresh Lua
-- states with the standard libraries, an empty hook-state list, and arg as lua sets it.

local startup = ProbeStartup()
assert(startup.order == "start_mod,on_unreal_init,on_lua_start", startup.order)
assert(startup.distinctStates and startup.librariesOpen and startup.hookStates == 0)

assert(arg[0] == "sim_startup.lua" and arg[1] == "first" and arg[2] == "second word" and arg[3] == nil)
assert(arg[-1]:find("tessmark-probe-mod", 1, true) and arg[-2] == "--mod" and arg[-3]:find("tessmark-host", 1, true))
local first, second = ...
assert(first == "first" and second == "second word")

-- The default engine version is 5.3: vectors are doubles.
local major, minor = Sim.version()
assert(major == 5 and minor == 3)
local character = Sim.new("Character", {RelativeLocation = {X = 0.1, Y = 0, Z = 0}})
assert(Sim.get(character, "RelativeLocation").X == 0.1)
