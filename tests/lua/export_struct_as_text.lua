-- ExportStructAsText: the engine's text form of one named property of an engine object.
local t = require("testkit")

local TOO_FEW = "Function 'UScriptStruct:GetStructTextItem' cannot be called with 1 parameters."

Sim.class("Ledger", {
    { "Count", "int32" }, { "Total", "int64" }, { "Open", "bool" }, { "Rate", "float" }, { "Label", "string" },
    { "Tag", "name" }, { "Owner", "object" }, { "Payment", "Money" }, { "Blank", "string" }, { "Unset", "string" },
})
Sim.class("AuditedLedger", { { "Auditor", "string" }, { "Größe", "int32" } }, "Ledger")
local ledger = Sim.new("AuditedLedger", {
    Count = -42, Total = 9007199254740993, Open = true, Rate = 1.5, Label = "Grüße ✓", Tag = "Harbour",
    Payment = { BaseValue = -5 }, Blank = "", Auditor = "Mara", ["Größe"] = 7,
})

-- Fewer than two arguments: one fixed text for none and for one, and no result.
t.raises(TOO_FEW, ExportStructAsText)
t.raises(TOO_FEW, ExportStructAsText, ledger)

-- A first argument that is no engine object fails while it is read.
for _, bad in ipairs({ { nil, "Count" }, { 3, "Count" }, { "Ledger", "Count" } }) do
    assert(not pcall(ExportStructAsText, bad[1], bad[2]), "a non-object must raise")
end

-- Each property's own value (inherited ones included), converted to UTF-8.
local texts = {
    { "Count", "-42" },
    { "Total", "9007199254740993" },
    { "Open", "True" },
    { "Rate", "1.500000" },
    { "Label", "Grüße ✓" },
    { "Tag", "Harbour" },
    { "Owner", "None" },
    { "Payment", "(BaseValue=-5)" },
    { "Auditor", "Mara" },
    { "Größe", "7" },
    -- Empty export text, from an empty string and from one without storage.
    { "Blank", "" },
    { "Unset", "" },
    -- No such property.
    { "Missing", "" },
    { "count", "" },
    -- A NUL byte in the name: no property, not the one named by the text before it.
    { "Count\0junk", "" },
    { "Count\0", "" },
}
for _, case in ipairs(texts) do
    local text = ExportStructAsText(ledger, case[1])
    assert(text == case[2], case[1]:gsub("%z", "\\0") .. ": got '" .. tostring(text) .. "', expected '" .. case[2] .. "'")
end

-- Arguments beyond the second are ignored.
assert(ExportStructAsText(ledger, "Count", "Total", 99) == "-42")

-- A null object gives "" before the name is even converted.
assert(ExportStructAsText(Sim.null(), "Count") == "")
assert(ExportStructAsText(Sim.null(), "\xff") == "")

-- Text that cannot be converted raises the conversion's error: a name that is not UTF-8,
-- and export text holding a lone UTF-16 surrogate.
t.raises("bad conversion", ExportStructAsText, ledger, "Co\xffunt")
Sim.set(ledger, "Label", { 0x41, 0xD800 })
t.raises("bad conversion", ExportStructAsText, ledger, "Label")

-- Nothing of this is logged.
local lines = t.logged_during(function()
    ExportStructAsText(ledger, "Count")
    ExportStructAsText(ledger, "Missing")
end)
t.same_list(lines, {}, "log")
