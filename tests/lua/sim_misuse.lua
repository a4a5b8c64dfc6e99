-- Misuse of the Sim table raises a Lua error that names the culprit.

Sim.struct("Pair", {{"Left", "int32"}})
Sim.class("Box", {{"Count", "int32"}, {"Flag", "bool"}, {"Small", "uint8"}, {"Id", "guid"}, {"Where", "vector"},
  {"Pair", "Pair"}, {"Items", "array<int32>"}, {"Label", "name"}, {"Other", "object"}})
local box = Sim.new("Box", {})
local Touch = "/Script/Halvern.HalvernPlayerController:ServerArrivedAtPolicePatrolPoint"

-- call, arguments, text the error must contain
local cases = {
  {Sim.struct, {"Bad", {{"X", "int33"}}}, "'int33'"},
  {Sim.struct, {"Bad", {{"X", "array<Nope>"}}}, "'Nope'"},
  {Sim.class, {"Bad", {{"X", "Unknown"}}}, "'Unknown'"},
  {Sim.class, {"Bad", {}, "NoSuchSuper"}, "'NoSuchSuper'"},
  {Sim.func, {"/Script/X.Y:Z", {{"P", "float32"}}}, "'float32'"},
  {Sim.new, {"NoSuchClass", {}}, "'NoSuchClass'"},
  {Sim.new, {"Box", {Missing = 1}}, "'Missing'"},
  {Sim.new, {"Box", {Pair = {Right = 1}}}, "'Right'"},
  {Sim.get, {box, "Nope"}, "'Nope'"},
  {Sim.get, {Sim.null(), "Count"}, "null"},
  {Sim.get, {42, "Count"}, "object"},
  {Sim.set, {box, "Count", "many"}, "Count"},
  {Sim.set, {box, "Count", 2 ^ 40}, "Count"},
  {Sim.set, {box, "Count", 1.5}, "Count"},
  {Sim.set, {box, "Small", 256}, "Small"},
  {Sim.set, {box, "Flag", 300}, "Flag"},
  {Sim.set, {box, "Flag", "yes"}, "Flag"},
  {Sim.set, {box, "Id", "XYZ"}, "Id"},
  {Sim.set, {box, "Id", string.rep("G", 32)}, "Id"},
  {Sim.set, {box, "Id", {1, 2, 3}}, "Id"},
  {Sim.set, {box, "Where", {X = 1, W = 2}}, "Where"},
  {Sim.set, {box, "Where", {X = "far"}}, "Where.X"},
  {Sim.set, {box, "Where", {["X\0"] = 1}}, "Where"},
  {Sim.set, {box, "Items", {1, 2, x = 3}}, "Items"},
  {Sim.set, {box, "Items", {1, "two"}}, "Items[2]"},
  {Sim.set, {box, "Label", "\xff"}, "Label"},
  {Sim.set, {box, "Label", {0x10000}}, "Label[1]"},
  {Sim.set, {box, "Other", {}}, "Other"},
  {Sim.array, {box, "Count"}, "'Count'"},
  {Sim.array, {box, "Items", -1}, "#3"},
  {Sim.call, {nil, "/Script/Nowhere.Nobody:Nothing", {}}, "'/Script/Nowhere.Nobody:Nothing'"},
  {Sim.call, {nil, Touch, {NoSuchParameter = 1}}, "'NoSuchParameter'"},
  {Sim.call, {nil, Touch, {PatrolPointId = "one"}}, "PatrolPointId"},
  {Sim.call, {nil, Touch, {}, "sideways"}, "'sideways'"},
  {Sim.call, {nil, Touch, {}, "native\0"}, "'native"},
  {Sim.fail_realloc, {-1}, "#1"},
  {Sim.sleep, {-1}, "#1"},
  {Sim.sleep, {"soon"}, "#1"},
}
for index, case in ipairs(cases) do
  local call, args, culprit = case[1], case[2], case[3]
  local ok, message = pcall(call, table.unpack(args, 1, 4))
  assert(not ok, "case " .. index .. " did not fail")
  assert(type(message) == "string" and message:find(culprit, 1, true),
    "case " .. index .. ": '" .. tostring(message) .. "' does not name " .. culprit)
end

-- A failed call changes nothing.
Sim.set(box, "Count", 5)
pcall(Sim.set, box, "Count", "many")
assert(Sim.get(box, "Count") == 5)
