-- The host's Lua API stays a Lua error that names the culprit however deep or large the types a
-- scenario declares, and values of the deepest types it takes go in, come back and export whole.

-- 64 levels of values: S62 {x = S61 ...} down to S0's int32, and an int32 inside 63 arrays.
Sim.struct("S0", { { "v", "int32" } })
for i = 1, 62 do Sim.struct("S" .. i, { { "x", "S" .. (i - 1) } }) end
local function arrays(layers) return string.rep("array<", layers) .. "int32" .. string.rep(">", layers) end
Sim.class("Deepest", { { "Chain", "S62" }, { "Lists", arrays(63) } })
local chain, lists = { v = 7 }, { 7 }
for _ = 1, 62 do chain, lists = { x = chain }, { lists } end
local deepest = Sim.new("Deepest", { Chain = chain, Lists = lists })
local back = Sim.get(deepest, "Chain")
for _ = 1, 62 do back = back.x end
assert(back.v == 7, "the deepest chain did not come back")
assert(ExportStructAsText(deepest, "Chain") == string.rep("(x=", 62) .. "(v=7)" .. string.rep(")", 62),
    "export of the deepest chain")
assert(ExportStructAsText(deepest, "Lists") == string.rep("(", 63) .. "7" .. string.rep(")", 63),
    "export of the deepest lists")

-- Doubling structs: Bi is 8 * 2^i bytes, B27 a GiB.
Sim.struct("B0", { { "a", "int64" } })
for i = 1, 27 do Sim.struct("B" .. i, { { "a", "B" .. (i - 1) }, { "b", "B" .. (i - 1) } }) end

-- call, arguments, text the error must contain
local PATROL = "/Script/Halvern.HalvernPlayerController:ServerArrivedAtPolicePatrolPoint"
Sim.class("Bare", { { "Items", "array<>" } })
Sim.class("Wide", { { "Blocks", "array<B27>" }, { "Numbers", "array<int64>" } })
local wide = Sim.new("Wide", {})
local cases = {
    { Sim.struct, { "S63", { { "x", "S62" } } }, "'S63'" },
    { Sim.class, { "Deeper", { { "Lists", arrays(64) } } }, "'Lists'" },
    { Sim.class, { "FarDeeper", { { "Lists", arrays(100000) } } }, "'Lists'" },
    { Sim.func, { PATROL, { { "PatrolPointId", arrays(100000) } } }, "'PatrolPointId'" },
    { Sim.struct, { "B28", { { "a", "B27" }, { "b", "B27" } } }, "'B28'" },
    { Sim.class, { "Huge", { { "a", "B27" }, { "b", "B27" } } }, "'b'" },
    { Sim.new, { "Bare", { Items = { 1 } } }, "Items[1]" },
    { Sim.new, { "Wide", { Blocks = { {}, {} } } }, "'Blocks'" },
    { Sim.array, { wide, "Numbers", 2 ^ 31 - 1 }, "'Numbers'" },
}
for index, case in ipairs(cases) do
    local call, args, culprit = case[1], case[2], case[3]
    local ok, message = pcall(call, table.unpack(args))
    assert(not ok, "case " .. index .. " did not fail")
    assert(type(message) == "string" and message:find(culprit, 1, true),
        "case " .. index .. ": '" .. tostring(message) .. "' does not name " .. culprit)
end

-- What was refused was not defined or not changed, and an array without an element property
-- holds nothing.
assert(not pcall(Sim.new, "Huge", {}), "a refused class was defined")
assert(select(2, Sim.array(wide, "Numbers")) == 0, "a refused capacity was taken")
local count, capacity = Sim.array(Sim.new("Bare", { Items = {} }), "Items")
assert(count == 0 and capacity == 0)
