-- Assertions shared by the mod's Lua test scripts (run by tessmark-host from this folder).
local testkit = {}

-- Calls f(...) and checks that it raises an error whose text begins with prefix.
function testkit.raises(prefix, f, ...)
    local ok, err = pcall(f, ...)
    assert(not ok, "expected an error beginning with: " .. prefix)
    err = tostring(err)
    assert(err:sub(1, #prefix) == prefix, "unexpected error text: " .. err)
    return err
end

-- Runs f with a fresh log; returns the lines the output received meanwhile, each as
-- "<level> <text>", followed by f's results.
function testkit.logged_during(f)
    Sim.clear_log()
    local results = table.pack(f())
    local lines = {}
    for _, line in ipairs(Sim.log()) do
        lines[#lines + 1] = line.level .. " " .. line.text
    end
    return lines, table.unpack(results, 1, results.n)
end

function testkit.same_list(actual, expected, what)
    local shown = table.concat(actual, " | ")
    assert(#actual == #expected,
        what .. ": " .. #actual .. " entries where " .. #expected .. " were expected: " .. shown)
    for i = 1, #expected do
        assert(actual[i] == expected[i],
            what .. ", entry " .. i .. ": got " .. tostring(actual[i]) .. ", expected " .. tostring(expected[i]))
    end
end

function testkit.same_vector(actual, expected, what)
    for _, axis in ipairs({ "X", "Y", "Z" }) do
        assert(actual[axis] == expected[axis],
            what .. ": " .. axis .. " is " .. tostring(actual[axis]) .. ", expected " .. tostring(expected[axis]))
    end
end

-- Whether text contains fragment, taken literally.
function testkit.contains(text, fragment)
    return text:find(fragment, 1, true) ~= nil
end

return testkit
