-- Sim.array: an array field's count and capacity, and growing its storage in place.

Sim.struct("Slot", {{"Tag", "int32"}, {"Note", "string"}})
Sim.class("Shelf", {{"Slots", "array<Slot>"}, {"Ids", "array<int64>"}})

local shelf = Sim.new("Shelf", {Slots = {{Tag = 1, Note = "a"}, {Tag = 2, Note = "b"}}})
local count, capacity = Sim.array(shelf, "Slots")
assert(count == 2 and capacity == 2, "Sim.new gives a capacity equal to the count")
assert(select("#", Sim.array(shelf, "Ids")) == 2)
count, capacity = Sim.array(shelf, "Ids")
assert(count == 0 and capacity == 0)

-- Growing keeps the contents; a smaller capacity than the current one changes nothing.
count, capacity = Sim.array(shelf, "Slots", 7)
assert(count == 2 and capacity == 7)
local slots = Sim.get(shelf, "Slots")
assert(#slots == 2 and slots[1].Tag == 1 and slots[1].Note == "a" and slots[2].Note == "b")
count, capacity = Sim.array(shelf, "Slots", 3)
assert(count == 2 and capacity == 7)

-- An empty array grows too.
count, capacity = Sim.array(shelf, "Ids", 5)
assert(count == 0 and capacity == 5)

-- Sim.set replaces the contents and the capacity follows the new count.
Sim.set(shelf, "Slots", {{Tag = 9}})
count, capacity = Sim.array(shelf, "Slots")
assert(count == 1 and capacity == 1 and Sim.get(shelf, "Slots")[1].Tag == 9)

-- Only array fields have a count.
local ok, message = pcall(Sim.array, Sim.new("Character", {}), "RelativeLocation")
assert(not ok and message:find("'RelativeLocation'", 1, true), message)
