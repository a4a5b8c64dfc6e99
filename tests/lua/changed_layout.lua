-- A game update that changes a property's kind: what once crashed the host is now handled as a
-- missing property.
local t = require("testkit")

local PC = "/Script/Halvern.HalvernPlayerController:"
local state = Sim.new("HalvernPlayerState", { CharacterGuid = "0123456789ABCDEF0123456789ABCDEF" })
local player = Sim.new("HalvernPlayerController", { PlayerState = state })

-- A cargo whose "Net_Payment" is an int64 has no money: the despawn is dropped silently.
Sim.class("CargoOfNumberPayment", {
    { "Net_CargoKey", "name" }, { "Net_DeliveryId", "int32" }, { "Net_Payment", "int64" },
    { "Net_Damage", "float" }, { "Net_Weight", "float" }, { "Net_TimeLeftSeconds", "float" },
    { "Net_DestinationLocation", "vector" }, { "Net_SenderAbsoluteLocation", "vector" },
})
local cargo = Sim.new("CargoOfNumberPayment", { Net_CargoKey = "Wood", Net_Payment = 1500 })
local lines = t.logged_during(function() Sim.call(player, PC .. "ServerDespawnCargo", { Cargo = cargo }) end)
t.same_list(lines, {
    "2 Start of hook ServerDespawnCargo",
    "2 Data extraction failed or was aborted for hook ServerDespawnCargo",
}, "despawn of a cargo whose payment is a number")

local ENTERED = "2 AddPoliceSuspect: entered\n"
local GETTING_ARGS = "2 AddPoliceSuspect: getting args\n"
local character = Sim.new("Character", { RelativeLocation = { X = 1, Y = 2, Z = 3 } })

-- Suspects whose elements are numbers have no struct type: false, and the array stays.
Sim.class("PoliceOfNumbers", { { "Net_Suspects", "array<int32>" } })
local numbers = Sim.new("PoliceOfNumbers", { Net_Suspects = { 1, 2 } })
local result
lines, result = t.logged_during(function() return AddPoliceSuspect(numbers, character) end)
assert(result == false, "a list of numbers takes no suspect")
t.same_list(lines, { ENTERED, GETTING_ARGS, "3 AddPoliceSuspect: inner struct is null\n" }, "list of numbers")
local count, capacity = Sim.array(numbers, "Net_Suspects")
assert(count == 2 and capacity == 2, "the list of numbers changed")

-- Suspects of no declared element kind: false with that line; suspects that are no list at all
-- count as missing.
Sim.class("PoliceOfUntypedList", { { "Net_Suspects", "array<>" } })
lines, result = t.logged_during(function() return AddPoliceSuspect(Sim.new("PoliceOfUntypedList", {}), character) end)
assert(result == false, "an untyped list takes no suspect")
t.same_list(lines, { ENTERED, GETTING_ARGS, "3 AddPoliceSuspect: inner property is null\n" }, "untyped list")
Sim.class("PoliceOfOneNumber", { { "Net_Suspects", "int64" } })
lines, result = t.logged_during(function() return AddPoliceSuspect(Sim.new("PoliceOfOneNumber", {}), character) end)
assert(result == false, "a number takes no suspect")
t.same_list(lines, { ENTERED, GETTING_ARGS, "3 AddPoliceSuspect: Net_Suspects property not found\n" }, "a number")

-- Members of another kind are left unwritten; the suspect is still added.
Sim.struct("SuspectOfBytes", { { "Character", "uint8" }, { "LastSeenLocation", "bool" } })
Sim.class("PoliceOfByteSuspects", { { "Net_Suspects", "array<SuspectOfBytes>" } })
local police = Sim.new("PoliceOfByteSuspects", {})
lines, result = t.logged_during(function() return AddPoliceSuspect(police, character) end)
assert(result == true, "a suspect of other member kinds is still added")
t.same_list(lines, { ENTERED, GETTING_ARGS, "2 AddPoliceSuspect: suspect added (total: 1)\n" }, "byte members")
local suspect = Sim.get(police, "Net_Suspects")[1]
assert(suspect.Character == 0 and suspect.LastSeenLocation == false, "a member of another kind was written")

-- A character whose location is a byte gives no location.
Sim.class("CharacterOfByteLocation", { { "RelativeLocation", "uint8" } })
local byteCharacter = Sim.new("CharacterOfByteLocation", { RelativeLocation = 7 })
local patrol = Sim.new("PoliceObject", {})
lines, result = t.logged_during(function() return AddPoliceSuspect(patrol, byteCharacter) end)
assert(result == true, "a character without a vector location is still added")
t.same_list(lines, { ENTERED, GETTING_ARGS, "2 AddPoliceSuspect: Character set\n",
    "2 AddPoliceSuspect: suspect added (total: 1)\n" }, "byte location")
t.same_vector(Sim.get(patrol, "Net_Suspects")[1].LastSeenLocation, { X = 0, Y = 0, Z = 0 }, "location of a byte")
