/*
 * Runs one Lua script file in a protected call, the way the standalone interpreter does, and tells
 * apart three endings: a normal end, an end by stop signal, and an error. A count hook polls the
 * stop flag while the script runs. The stop is raised as a light userdata whose address is
 * StopMarker. The message handler passes it through untouched, so RunScript can still recognise it
 * after the call.
 */
#include "ScriptRunner.hpp"

#include "StopSignal.hpp"

#include <lua.hpp>

#include <cstdio>

namespace Host
{
namespace
{
// Its address marks the stop error; no script can make a light userdata equal to it.
const char StopMarker = 0;

// How often, in VM instructions, a script that never sleeps checks for a stop.
constexpr int InterruptCheckInterval = 1000;

bool IsStopError(lua_State* L, int index)
{
    return lua_touserdata(L, index) == &StopMarker;
}

void CheckForStop(lua_State* L, lua_Debug*)
{
    if (StopRequested())
    {
        PushStopError(L);
        lua_error(L);
    }
}

// The stop marker is returned as is so it can still be recognised. A non-string error uses its
// __tostring result when that gives a string, and otherwise becomes a message naming its type.
// Messages then get a traceback starting at level 1.
int AddTraceback(lua_State* L)
{
    if (IsStopError(L, 1))
    {
        return 1;
    }
    const char* message = lua_tostring(L, 1);
    if (message == nullptr)
    {
        if (luaL_callmeta(L, 1, "__tostring") != 0 && lua_type(L, -1) == LUA_TSTRING)
        {
            return 1;
        }
        message = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
    }
    luaL_traceback(L, L, message, 1);
    return 1;
}

void SetArgTable(lua_State* L, const ScriptInvocation& invocation)
{
    // Host words go at negative indices. With two of them, word 0 lands at -2 and word 1 at -1,
    // the script path at 0, and the script arguments from 1 up.
    const auto before = static_cast<lua_Integer>(invocation.hostWords.size());
    lua_createtable(L, static_cast<int>(invocation.args.size()), static_cast<int>(before + 1));
    for (lua_Integer i = 0; i < before; ++i)
    {
        const auto& word = invocation.hostWords[static_cast<std::size_t>(i)];
        lua_pushlstring(L, word.data(), word.size());
        lua_rawseti(L, -2, i - before);
    }
    lua_pushlstring(L, invocation.path.data(), invocation.path.size());
    lua_rawseti(L, -2, 0);
    for (std::size_t i = 0; i < invocation.args.size(); ++i)
    {
        lua_pushlstring(L, invocation.args[i].data(), invocation.args[i].size());
        lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
    }
    lua_setglobal(L, "arg");
}

void ReportError(lua_State* L)
{
    const char* message = lua_tostring(L, -1);
    std::fprintf(stderr, "tessmark-host: %s\n", message != nullptr ? message : "(error object is not a string)");
    std::fflush(stderr);
}
} // namespace

void PushStopError(lua_State* L)
{
    lua_pushlightuserdata(L, const_cast<char*>(&StopMarker));
}

ScriptOutcome RunScript(lua_State* L, const ScriptInvocation& invocation)
{
    SetArgTable(L, invocation);
    lua_pushcfunction(L, AddTraceback);
    const int handler = lua_gettop(L);
    if (luaL_loadfile(L, invocation.path.c_str()) != LUA_OK)
    {
        ReportError(L);
        // Removes the load error and the handler, leaving the stack as it was before the handler
        // was pushed.
        lua_settop(L, handler - 1);
        return ScriptOutcome::Failed;
    }
    for (const auto& word : invocation.args)
    {
        lua_pushlstring(L, word.data(), word.size());
    }
    lua_sethook(L, CheckForStop, LUA_MASKCOUNT, InterruptCheckInterval);
    const int status = lua_pcall(L, static_cast<int>(invocation.args.size()), 0, handler);
    // The hook is removed so that later calls on this state are not interrupted by a stop check.
    lua_sethook(L, nullptr, 0, 0);
    ScriptOutcome outcome = ScriptOutcome::Finished;
    if (status != LUA_OK)
    {
        outcome = IsStopError(L, -1) ? ScriptOutcome::Stopped : ScriptOutcome::Failed;
        if (outcome == ScriptOutcome::Failed)
        {
            ReportError(L);
        }
    }
    lua_settop(L, handler - 1);
    return outcome;
}
} // namespace Host
