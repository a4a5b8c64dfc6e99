#pragma once

#include <LuaType/LuaUObject.hpp>

struct lua_State;

// Stand-in only: handing engine objects to Lua the way the loader does.
namespace RC::StandIn
{
// Pushes the loader's wrapper of object (possibly null) on L's stack.
RC_API void PushObject(lua_State* L, Unreal::UObject* object);
// The object held by the wrapper at index, or null; throws Misuse when the slot holds no wrapper.
RC_API Unreal::UObject* ToObject(lua_State* L, int index);
} // namespace RC::StandIn
