-- Sim.struct/Sim.class/Sim.new and Sim.set/Sim.get: every kind reads back in the form it was written.

local function same(a, b)
  if type(a) ~= type(b) then return false end
  if type(a) ~= "table" then return a == b end
  for k, v in pairs(a) do if not same(v, b[k]) then return false end end
  for k in pairs(b) do if a[k] == nil then return false end end
  return true
end

local function show(v)
  if type(v) ~= "table" then return tostring(v) end
  local parts = {}
  for k, x in pairs(v) do parts[#parts + 1] = tostring(k) .. "=" .. show(x) end
  table.sort(parts)
  return "{" .. table.concat(parts, ", ") .. "}"
end

Sim.struct("Pair", {{"Left", "int32"}, {"Right", "string"}})
Sim.class("Base", {{"Id", "int64"}})
Sim.class("Everything", {
  {"Flag", "bool"}, {"Byte", "uint8"}, {"Int", "int32"}, {"Long", "int64"}, {"Single", "float"},
  {"Double", "double"}, {"Label", "name"}, {"Text", "string"}, {"Id2", "guid"}, {"Where", "vector"},
  {"Other", "object"}, {"Pair", "Pair"}, {"Pairs", "array<Pair>"}, {"Grid", "array<array<int32>>"},
  {"Objects", "array<object>"},
}, "Base")

local other = Sim.new("Base", {Id = 7})
local object = Sim.new("Everything", {})

-- field, value written, value read back (nil: the same)
local cases = {
  {"Flag", true}, {"Flag", false}, {"Flag", 2}, {"Flag", 1, true}, {"Flag", 0, false},
  {"Byte", 255}, {"Int", -2147483648}, {"Int", 2147483647}, {"Long", math.mininteger},
  {"Single", 0.5}, {"Single", 0.1, 0.10000000149011612}, {"Double", 0.1},
  {"Label", "Cargo_Wood"}, {"Label", "Grüße"}, {"Label", {0x48, 0x69}, "Hi"},
  {"Text", "héllo ✓"}, {"Text", ""}, {"Text", nil}, {"Text", {0xD800, 0x41}},
  {"Id2", "0123456789ABCDEF00000000FFFFFFFF"}, {"Id2", {1, 2, 3, 0xFFFFFFFF}, "000000010000000200000003FFFFFFFF"},
  {"Where", {X = 1.5, Y = -2, Z = 1e9}}, {"Where", {Y = 3}, {X = 0, Y = 3, Z = 0}},
  {"Pair", {Left = -1, Right = "r"}}, {"Pair", {Left = 4}, {Left = 4}},
  {"Pairs", {{Left = 1, Right = "a"}, {Left = 2}}, {{Left = 1, Right = "a"}, {Left = 2}}},
  {"Pairs", {}}, {"Grid", {{1, 2}, {}, {3}}}, {"Id", 42},
}
for _, case in ipairs(cases) do
  local field, written, expected = case[1], case[2], case[3]
  if expected == nil then expected = written end
  Sim.set(object, field, written)
  local read = Sim.get(object, field)
  assert(same(read, expected), field .. ": wrote " .. show(written) .. ", read " .. show(read))
end

-- Objects: the wrapper read back holds the same object; nil and Sim.null() both clear the field.
Sim.set(object, "Other", other)
assert(Sim.get(object, "Other") == other and Sim.get(Sim.get(object, "Other"), "Id") == 7)
Sim.set(object, "Other", Sim.null())
assert(Sim.get(object, "Other") == nil)
Sim.set(object, "Objects", {other, other})
local objects = Sim.get(object, "Objects")
assert(#objects == 2 and objects[2] == other)

-- Sim.new sets the named fields (inherited ones too) and zeroes the rest.
local fresh = Sim.new("Everything", {Id = 9, Int = -3, Text = "t", Pair = {Right = "x"}})
assert(Sim.get(fresh, "Id") == 9 and Sim.get(fresh, "Int") == -3 and Sim.get(fresh, "Text") == "t")
assert(same(Sim.get(fresh, "Pair"), {Left = 0, Right = "x"}))
assert(Sim.get(fresh, "Flag") == false and Sim.get(fresh, "Long") == 0 and Sim.get(fresh, "Single") == 0)
assert(Sim.get(fresh, "Label") == "None" and Sim.get(fresh, "Id2") == string.rep("0", 32))
assert(same(Sim.get(fresh, "Where"), {X = 0, Y = 0, Z = 0}) and same(Sim.get(fresh, "Pairs"), {}))
assert(Sim.get(Sim.new("Everything", {}), "Text") == nil, "an unset string has no storage")

-- The predefined world is there before the script runs.
local cargo = Sim.new("Cargo", {Net_CargoKey = "Wood", Net_Payment = {BaseValue = -5}})
assert(Sim.get(cargo, "Net_CargoKey") == "Wood" and Sim.get(cargo, "Net_Payment").BaseValue == -5)
local vehicle = Sim.new("Vehicle", {Net_Parts = {{Slot = 1, Damage = 0.25}}})
assert(same(Sim.get(vehicle, "Net_Parts"), {{Slot = 1, Damage = 0.25}}))

-- Names keep every byte: a field named with a NUL inside is not the field named up to the NUL.
Sim.struct("NulNamed", {{"A\0B", "int32"}, {"A", "int32"}})
Sim.class("NulBox", {{"Inner", "NulNamed"}, {"Count\0Extra", "int32"}})
local nulBox = Sim.new("NulBox", {Inner = {["A\0B"] = 5}, ["Count\0Extra"] = 6})
assert(same(Sim.get(nulBox, "Inner"), {["A\0B"] = 5, A = 0}))
assert(Sim.get(nulBox, "Count\0Extra") == 6)
assert(not pcall(Sim.get, nulBox, "Count"), "a name cut at its NUL must not be found")
