#pragma once

#include <lua.hpp>

// Lua calls that may raise, made from C++ frames without letting a Lua error jump over them.
namespace RC::StandIn::Detail
{
// Calls body with argument as a light userdata in protected mode, leaving its results on the
// stack; a Lua error becomes a std::runtime_error with its message.
void RunProtected(lua_State* state, lua_CFunction body, void* argument, int results);

// Whether index names a value on the stack (positive or counted from the top).
bool HoldsValue(lua_State* state, int index);

// The type name of the value at index, "no value" past the stack's top.
const char* TypeNameAt(lua_State* state, int index);

// Throws the loader's error for an argument of the wrong type in slot index, which the error
// names by its position among the call's arguments.
[[noreturn]] void ThrowBadArgument(lua_State* state, int index, int position, const char* expected);
} // namespace RC::StandIn::Detail
