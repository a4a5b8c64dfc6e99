-- Sim.call runs the hooks on a path as the engine does; the probe mod's hook on
-- /Script/Probe.Probe:Touch has two callbacks and reports what they saw.

local Touch = "/Script/Probe.Probe:Touch"
Sim.class("Probe", {{"Serial", "int32"}})
Sim.func(Touch, {{"Value", "int32"}})
local self = Sim.new("Probe", {Serial = 11}, Sim.new("Character", {}))

-- mode, whether the function is found and how, whether there is a parameter block
local modes = {
  {nil, "native", true},
  {"native", "native", true},
  {"script", "script", true},
  {"nofunction", nil, true},
  {"nolocals", "native", false},
}
for _, case in ipairs(modes) do
  local mode, via, locals = case[1], case[2], case[3]
  local value = math.random(1, 1000000)
  assert(Sim.call(self, Touch, {Value = value}, mode) == 2, "both callbacks run")
  local seen = ProbeLastCall()
  local name = tostring(mode)
  assert(seen.seen and seen.via == via, name .. ": function found via " .. tostring(seen.via))
  assert(seen.locals == locals, name .. ": parameter block")
  assert(seen.value == ((via and locals) and value or nil), name .. ": parameter value " .. tostring(seen.value))
  assert(seen.self == self and Sim.get(seen.self, "Serial") == 11, name .. ": the call's object")
  assert(seen.outer ~= nil and Sim.get(seen.outer, "RelativeLocation") ~= nil, name .. ": the object's outer")
end

-- Parameters left out are zero; a call on no object has a null context.
Sim.call(nil, Touch, {})
local seen = ProbeLastCall()
assert(seen.value == 0 and seen.self == nil)

-- Redefining the function moves its parameters; the hook stays registered and reads the new layout.
Sim.func(Touch, {{"Padding", "int64"}, {"Label", "string"}, {"Value", "int32"}})
assert(Sim.call(self, Touch, {Value = -77, Label = "x", Padding = 5}) == 2)
assert(ProbeLastCall().value == -77)
Sim.func(Touch, {{"Value", "int32"}})

-- A defined function nobody hooked runs no callback.
Sim.func("/Script/Probe.Probe:Untouched", {})
assert(Sim.call(self, "/Script/Probe.Probe:Untouched", {}) == 0)

-- The log keeps what the output received, in order, with levels and line ends; clear_log forgets it.
Sim.clear_log()
Sim.call(self, Touch, {Value = 7})
local log = Sim.log()
assert(#log == 2, "two lines, got " .. #log)
assert(log[1].level == 2 and log[1].text == "probe: Touch 7\n", log[1].text)
assert(log[2].level == 3 and log[2].text == "probe: after Touch\n", log[2].text)
Sim.clear_log()
assert(#Sim.log() == 0)

-- fail_realloc: exactly the next n reallocations fail.
Sim.fail_realloc(2)
assert(not ProbeReallocWorks() and not ProbeReallocWorks() and ProbeReallocWorks())
Sim.fail_realloc(0)
assert(ProbeReallocWorks())
