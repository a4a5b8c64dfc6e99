/*
 * Represents an engine object in Lua as a full userdata holding the UObject pointer, tagged with
 * the metatable named LuaType::UObject::MetatableName. construct pushes a new wrapper in protected
 * mode. read_from and ToObject check that a slot holds a wrapper and return its pointer. The
 * metatable makes wrappers of the same object compare equal and print the pointer.
 */
#include "LuaProtected.hpp"

#include <LuaType/LuaUObject.hpp>
#include <StandIn/LuaObjects.hpp>
#include <StandIn/Values.hpp>

#include <string>

namespace RC
{
namespace
{
Unreal::UObject** WrapperAt(lua_State* state, int index)
{
    if (!StandIn::Detail::HoldsValue(state, index))
    {
        return nullptr;
    }
    return static_cast<Unreal::UObject**>(luaL_testudata(state, index, LuaType::UObject::MetatableName));
}

int WrappersEqual(lua_State* state)
{
    auto* const* left = WrapperAt(state, 1);
    auto* const* right = WrapperAt(state, 2);
    // Wrappers compare by the object they hold, so two wrappers of one object are equal, and so
    // are two null wrappers.
    lua_pushboolean(state, left != nullptr && right != nullptr && *left == *right ? 1 : 0);
    return 1;
}

int WrapperText(lua_State* state)
{
    auto* const* wrapper = WrapperAt(state, 1);
    if (wrapper == nullptr || *wrapper == nullptr)
    {
        lua_pushstring(state, "UObject: null");
    }
    else
    {
        lua_pushfstring(state, "UObject: %p", static_cast<void*>(*wrapper));
    }
    return 1;
}

struct Construction
{
    Unreal::UObject* Object;
};

int Construct(lua_State* state)
{
    const auto* construction = static_cast<const Construction*>(lua_touserdata(state, 1));
    *static_cast<Unreal::UObject**>(lua_newuserdatauv(state, sizeof(Unreal::UObject*), 0)) = construction->Object;
    // luaL_newmetatable returns 0 when the metatable already exists, so the metamethods are set
    // once per state. Either way the metatable is on the stack, and lua_setmetatable pops it,
    // leaving the wrapper as the single result.
    if (luaL_newmetatable(state, LuaType::UObject::MetatableName) != 0)
    {
        lua_pushcfunction(state, WrappersEqual);
        lua_setfield(state, -2, "__eq");
        lua_pushcfunction(state, WrapperText);
        lua_setfield(state, -2, "__tostring");
    }
    lua_setmetatable(state, -2);
    return 1;
}

} // namespace

namespace LuaType
{
void UObject::construct(const LuaMadeSimple::Lua& lua, Unreal::UObject* object)
{
    Construction construction{object};
    StandIn::Detail::RunProtected(lua.get_lua_state(), Construct, &construction, 1);
}

UObject UObject::read_from(const LuaMadeSimple::Lua& lua, int index)
{
    auto* state = lua.get_lua_state();
    auto* const* wrapper = WrapperAt(state, index);
    if (wrapper == nullptr)
    {
        StandIn::Detail::ThrowBadArgument(state, index, lua.argument_position(index), "UObject");
    }
    const UObject result(*wrapper);
    // The pointer is read before the slot is removed, and the removal shifts every value above
    // index down by one.
    lua_remove(state, index);
    return result;
}
} // namespace LuaType

namespace StandIn
{
void PushObject(lua_State* L, Unreal::UObject* object)
{
    LuaType::UObject::construct(LuaMadeSimple::Lua(L), object);
}

Unreal::UObject* ToObject(lua_State* L, int index)
{
    auto* const* wrapper = WrapperAt(L, index);
    if (wrapper == nullptr)
    {
        // Reports the slot and its type, e.g. "slot 2 holds string, not an engine object", and
        // leaves the stack untouched.
        throw Misuse("slot " + std::to_string(index) + " holds " + StandIn::Detail::TypeNameAt(L, index) +
                     ", not an engine object");
    }
    return *wrapper;
}
} // namespace StandIn
} // namespace RC
