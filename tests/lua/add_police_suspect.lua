-- AddPoliceSuspect: appends a character to a police object's "Net_Suspects" array.
local t = require("testkit")

local ENTERED = "2 AddPoliceSuspect: entered\n"
local GETTING_ARGS = "2 AddPoliceSuspect: getting args\n"
local CHARACTER_SET = "2 AddPoliceSuspect: Character set\n"
local LOCATION_SET = "2 AddPoliceSuspect: LastSeenLocation set\n"
local function added(total)
    return "2 AddPoliceSuspect: suspect added (total: " .. total .. ")\n"
end

local function new_character(x, y, z)
    return Sim.new("Character", { RelativeLocation = { X = x, Y = y, Z = z } })
end

-- The suspects as one comparable text: each element's character identity and location.
local function describe_suspects(police)
    local parts = {}
    for i, suspect in ipairs(Sim.get(police, "Net_Suspects")) do
        local at = suspect.LastSeenLocation
        parts[#parts + 1] = string.format("%d:%s@%s,%s,%s", i, tostring(suspect.Character), at.X, at.Y, at.Z)
    end
    return table.concat(parts, ";")
end

local function police_with_suspects(n)
    local suspects = {}
    for i = 1, n do
        suspects[i] = { Character = new_character(i, 0, 0), LastSeenLocation = { X = i, Y = -i, Z = 0.5 } }
    end
    return Sim.new("PoliceObject", { Net_Suspects = suspects })
end

local function assert_array(police, count, capacity, what)
    local actual_count, actual_capacity = Sim.array(police, "Net_Suspects")
    assert(actual_count == count and actual_capacity == capacity, string.format(
        "%s: count %d, capacity %d; expected %d, %d", what, actual_count, actual_capacity, count, capacity))
end

-- Too few arguments: the fixed error, raised after the entry line and before anything else.
do
    local police = police_with_suspects(1)
    for _, args in ipairs({ {}, { police } }) do
        local lines = t.logged_during(function()
            t.raises("AddPoliceSuspect requires 2 arguments: policeObject, characterObject",
                AddPoliceSuspect, table.unpack(args))
        end)
        t.same_list(lines, { ENTERED }, #args .. " arguments: log")
    end
    assert_array(police, 1, 1, "after too few arguments")
end

-- An argument that is no engine object fails while the arguments are read, before any change.
do
    local police = police_with_suspects(1)
    local before = describe_suspects(police)
    local character = new_character(1, 2, 3)
    for _, args in ipairs({ { nil, character }, { 7, character }, { police, "Character" }, { police, {} } }) do
        assert(not pcall(AddPoliceSuspect, args[1], args[2]), "a non-object argument must raise")
    end
    assert(describe_suspects(police) == before)
    assert_array(police, 1, 1, "after non-object arguments")
end

-- Refusals: false, one warning, and the police object's array as it was.
do
    local police = police_with_suspects(2)
    local character = new_character(1, 2, 3)
    local refusals = {
        { Sim.null(), character, "3 AddPoliceSuspect: null police or character\n" },
        { police, Sim.null(), "3 AddPoliceSuspect: null police or character\n" },
        { Sim.null(), Sim.null(), "3 AddPoliceSuspect: null police or character\n" },
        { character, police, "3 AddPoliceSuspect: Net_Suspects property not found\n" },
    }
    local before = describe_suspects(police)
    for i, case in ipairs(refusals) do
        local lines, result = t.logged_during(function() return AddPoliceSuspect(case[1], case[2]) end)
        assert(result == false, "refusal " .. i .. " must give false")
        t.same_list(lines, { ENTERED, GETTING_ARGS, case[3] }, "refusal " .. i .. ": log")
    end
    assert(describe_suspects(police) == before)
    assert_array(police, 2, 2, "after refusals")
end

-- Growth by count + 5 only when the array is full; earlier elements survive the move.
do
    local cases = {
        { existing = 0, capacity = 0, grown = 5 },
        { existing = 7, capacity = 7, grown = 12 },
        { existing = 2, capacity = 6, grown = 6 },
    }
    for _, case in ipairs(cases) do
        local what = string.format("%d of %d", case.existing, case.capacity)
        local police = police_with_suspects(case.existing)
        Sim.array(police, "Net_Suspects", case.capacity)
        local before = describe_suspects(police)
        local character = new_character(12.5, -3.25, 1024)

        local lines, result = t.logged_during(function() return AddPoliceSuspect(police, character) end)
        assert(result == true, what .. ": must give true")
        t.same_list(lines, { ENTERED, GETTING_ARGS, CHARACTER_SET, LOCATION_SET, added(case.existing + 1) },
            what .. ": log")
        assert_array(police, case.existing + 1, case.grown, what)

        local after = describe_suspects(police)
        assert(after:sub(1, #before) == before, what .. ": earlier suspects changed: " .. after)
        local suspect = Sim.get(police, "Net_Suspects")[case.existing + 1]
        assert(suspect.Character == character, what .. ": wrong character")
        t.same_vector(suspect.LastSeenLocation, { X = 12.5, Y = -3.25, Z = 1024 }, what .. ": location")
    end
end

-- A failed growth leaves count, capacity and contents alone; the next call grows normally.
do
    local police = police_with_suspects(3)
    local before = describe_suspects(police)
    local character = new_character(4, 5, 6)

    Sim.fail_realloc(1)
    local lines, result = t.logged_during(function() return AddPoliceSuspect(police, character) end)
    assert(result == false, "a failed realloc must give false")
    t.same_list(lines, { ENTERED, GETTING_ARGS, "3 AddPoliceSuspect: realloc failed\n" }, "failed realloc: log")
    assert_array(police, 3, 3, "after a failed realloc")
    assert(describe_suspects(police) == before, "contents changed by a failed realloc")

    assert(AddPoliceSuspect(police, character) == true)
    assert_array(police, 4, 8, "after the retry")
end

-- A suspect type without "Character": the element is still added, all zero but its location.
do
    Sim.struct("AnonymousSuspect", { { "Heat", "int32" }, { "LastSeenLocation", "vector" }, { "Wanted", "bool" } })
    Sim.class("WitnessBoard", { { "Net_Suspects", "array<AnonymousSuspect>" } })
    local board = Sim.new("WitnessBoard", {})
    local character = new_character(-1.5, 2, 8)

    local lines, result = t.logged_during(function() return AddPoliceSuspect(board, character) end)
    assert(result == true)
    t.same_list(lines, { ENTERED, GETTING_ARGS, LOCATION_SET, added(1) }, "no Character member: log")
    local suspect = Sim.get(board, "Net_Suspects")[1]
    assert(suspect.Heat == 0 and suspect.Wanted == false, "the new element must start zero-filled")
    t.same_vector(suspect.LastSeenLocation, { X = -1.5, Y = 2, Z = 8 }, "no Character member: location")
end

-- A character without "RelativeLocation": "LastSeenLocation" stays zero.
do
    Sim.class("Bystander", { { "Nickname", "string" } })
    local bystander = Sim.new("Bystander", { Nickname = "Ada" })
    local police = police_with_suspects(0)

    local lines, result = t.logged_during(function() return AddPoliceSuspect(police, bystander) end)
    assert(result == true)
    t.same_list(lines, { ENTERED, GETTING_ARGS, CHARACTER_SET, added(1) }, "no RelativeLocation: log")
    local suspect = Sim.get(police, "Net_Suspects")[1]
    assert(suspect.Character == bystander)
    t.same_vector(suspect.LastSeenLocation, { X = 0, Y = 0, Z = 0 }, "no RelativeLocation: location")
end

-- The same character twice gives two elements; arguments beyond the second are ignored.
do
    local police = police_with_suspects(0)
    local character = new_character(1, 1, 1)
    local lines = t.logged_during(function()
        assert(AddPoliceSuspect(police, character, police) == true)
        assert(AddPoliceSuspect(police, character) == true)
    end)
    assert(lines[5] == added(1) and lines[10] == added(2), "totals: " .. table.concat(lines))
    local suspects = Sim.get(police, "Net_Suspects")
    assert(#suspects == 2 and suspects[1].Character == character and suspects[2].Character == character)
end
