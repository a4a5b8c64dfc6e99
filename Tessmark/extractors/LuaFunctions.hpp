#pragma once

namespace RC::LuaMadeSimple
{
class Lua;
}

// The functions the mod offers to the loader's Lua scripts. Each returns how many
// results it pushed (always 1 when it returns).

// ExportStructAsText(object, propertyName): the engine's text form of that property, or "".
int ExportStructAsText(const RC::LuaMadeSimple::Lua& lua);

// AddPoliceSuspect(policeObject, characterObject): appends the character to the police
// object's "Net_Suspects" array; true when added.
int AddPoliceSuspect(const RC::LuaMadeSimple::Lua& lua);
