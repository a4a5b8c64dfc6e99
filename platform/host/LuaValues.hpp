#pragma once

#include <StandIn/World.hpp>

#include <string>
#include <string_view>

struct lua_State;

// Engine values to and from their Lua forms. Reading throws StandIn::Misuse naming the value's
// place ("Cargo.Net_Payment.BaseValue") when the Lua value has the wrong form for the property's
// kind, which the world that defined the property tells.
namespace Host
{
// A Lua value in the form that property takes.
RC::StandIn::Value ToValue(lua_State* L, int index, const RC::Unreal::FProperty& property,
                           const RC::StandIn::World& world, const std::string& where);

// A table of values by field name (nil: no values) for the fields of type (found in its chain);
// a name that type does not have throws.
RC::StandIn::StructValue ToFieldValues(lua_State* L, int index, const RC::Unreal::UStruct& type,
                                       const RC::StandIn::World& world, const std::string& where);

// Pushes the Lua form of value; objects as the loader's wrappers, which compare equal by object.
void PushValue(lua_State* L, const RC::StandIn::Value& value);

// The object held by the wrapper at index; nil is no object. Other values throw.
RC::Unreal::UObject* ToObject(lua_State* L, int index, const std::string& where);

// The Lua integer at index, within low..high; kindName names the range in the error.
RC::Unreal::int64 ToInteger(lua_State* L, int index, const std::string& where, RC::Unreal::int64 low,
                            RC::Unreal::int64 high, const char* kindName);

// The Lua string at index, all of its bytes, as UTF-16 units; throws when it is no string or not UTF-8.
std::wstring ToWideString(lua_State* L, int index, const std::string& where);

// A name in single quotes for error messages, readable whatever its units.
std::string Quoted(std::wstring_view name);
} // namespace Host
