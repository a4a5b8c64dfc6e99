/*
 * Creates three Lua states, each with the standard libraries open, and throws if one cannot be
 * allocated. Each state is closed through lua_close when LuaStates is destroyed.
 */
#include "LuaStates.hpp"

#include <lua.hpp>

#include <stdexcept>

namespace Host
{
namespace
{
RC::LuaMadeSimple::Lua NewState()
{
    lua_State* state = luaL_newstate();
    if (state == nullptr)
    {
        throw std::runtime_error("cannot create a Lua state");
    }
    luaL_openlibs(state);
    return RC::LuaMadeSimple::Lua(state);
}
} // namespace

LuaStates::LuaStates() : States{NewState(), NewState(), NewState()} {}

LuaStates::~LuaStates()
{
    for (auto& state : States)
    {
        lua_close(state.get_lua_state());
    }
}
} // namespace Host
