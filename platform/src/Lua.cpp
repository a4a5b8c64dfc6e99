/*
 * Bridges C++ functions into Lua and pushes or reads stack values without letting Lua errors and
 * C++ exceptions cross each other. register_function stores a function as the upvalue of a C
 * closure and installs that closure as a global. When Lua calls it, Trampoline runs the function
 * through RunRegistered, which turns any exception into a Lua error. Calls from C++ that could
 * raise go through RunProtected, which turns a Lua error back into std::runtime_error.
 */
#include "LuaProtected.hpp"

#include <LuaMadeSimple/LuaMadeSimple.hpp>

#include <lua.hpp>

#include <exception>
#include <stdexcept>
#include <string>

namespace RC::LuaMadeSimple
{
namespace
{
// The message of the failure that the trampoline is about to raise. It lives outside every
// stack frame because lua_error jumps over the trampoline's frame without running destructors.
thread_local std::string PendingError;

// Runs the registered function with every C++ exception stopped here; on failure the message
// waits in PendingError. Only non-raising Lua calls happen in these frames.
bool RunRegistered(lua_State* state, Lua::Function function, int& results) noexcept
{
    try
    {
        results = function(Lua(state));
        // A function may not claim more results than it left on the stack. Claiming 2 with one
        // value left fails with "a registered function claimed 2 results but left 1 values", and a
        // negative claim fails the same way.
        if (results < 0 || results > lua_gettop(state))
        {
            PendingError = "a registered function claimed " + std::to_string(results) + " results but left " +
                           std::to_string(lua_gettop(state)) + " values";
            return false;
        }
        return true;
    }
    catch (const LuaError& error)
    {
        PendingError = error.message();
    }
    catch (const std::exception& error)
    {
        PendingError = error.what();
    }
    catch (...)
    {
        PendingError = "unknown C++ exception";
    }
    return false;
}

// The Lua side of every registered function; its frame holds nothing that needs destroying.
int Trampoline(lua_State* state)
{
    const auto function = *static_cast<Lua::Function*>(lua_touserdata(state, lua_upvalueindex(1)));
    int results = 0;
    if (RunRegistered(state, function, results))
    {
        return results;
    }
    lua_pushlstring(state, PendingError.data(), PendingError.size());
    return lua_error(state);
}

struct Registration
{
    const std::string* Name;
    Lua::Function Function;
};

int Register(lua_State* state)
{
    const auto* registration = static_cast<const Registration*>(lua_touserdata(state, 1));
    *static_cast<Lua::Function*>(lua_newuserdatauv(state, sizeof(Lua::Function), 0)) = registration->Function;
    lua_pushcclosure(state, Trampoline, 1);
    // By the name's full length: lua_setglobal would stop at a NUL byte.
    lua_pushglobaltable(state);
    lua_pushlstring(state, registration->Name->data(), registration->Name->size());
    lua_pushvalue(state, -3);
    // The stack here holds closure, global table, name and a copy of the closure. lua_settable
    // stores globals[name] = closure and pops the last two values. Returning 0 lets the protected
    // call discard the rest.
    lua_settable(state, -3);
    return 0;
}

void Reserve(lua_State* state, int slots)
{
    // lua_checkstack returns 0 when the stack cannot grow by slots; that becomes a C++ exception
    // instead of an overflowing push.
    if (lua_checkstack(state, slots) == 0)
    {
        throw std::runtime_error("Lua stack overflow");
    }
}
} // namespace

void Lua::register_function(const std::string& name, Function function) const
{
    Registration registration{&name, function};
    StandIn::Detail::RunProtected(State, Register, &registration, 0);
}

int Lua::argument_position(int index) const
{
    if (index <= 0)
    {
        return index;
    }
    // Maps a stack index back to the caller's argument position by stepping past each entry of
    // RemovedPositions at or below it. With RemovedPositions holding 1, index 1 reports argument
    // 2. Zero and negative indexes come back unchanged.
    int position = index;
    for (const int removed : RemovedPositions)
    {
        if (removed <= position)
        {
            ++position;
        }
    }
    return position;
}

int Lua::get_stack_size() const
{
    return lua_gettop(State);
}

std::string_view Lua::get_string(int index) const
{
    // Only true strings pass: a number is refused rather than converted. The view keeps the full
    // length, embedded NULs included, and points into Lua's own copy of the string.
    if (!StandIn::Detail::HoldsValue(State, index) || lua_type(State, index) != LUA_TSTRING)
    {
        StandIn::Detail::ThrowBadArgument(State, index, argument_position(index), "string");
    }
    std::size_t length = 0;
    const char* text = lua_tolstring(State, index, &length);
    return {text, length};
}

void Lua::set_string(std::string_view text) const
{
    Reserve(State, 1);
    lua_pushlstring(State, text.data(), text.size());
}

void Lua::set_bool(bool value) const
{
    Reserve(State, 1);
    lua_pushboolean(State, value ? 1 : 0);
}

void Lua::throw_error(const std::string& message) const
{
    throw LuaError(message);
}
} // namespace RC::LuaMadeSimple

namespace RC::StandIn::Detail
{
void RunProtected(lua_State* state, lua_CFunction body, void* argument, int results)
{
    if (lua_checkstack(state, 2 + results) == 0)
    {
        throw std::runtime_error("Lua stack overflow");
    }
    lua_pushcfunction(state, body);
    lua_pushlightuserdata(state, argument);
    if (lua_pcall(state, 1, results, 0) != LUA_OK)
    {
        // A non-string error value is reported as "Lua error". Popping it leaves the stack as it
        // was before the call.
        std::string message = lua_type(state, -1) == LUA_TSTRING ? lua_tostring(state, -1) : "Lua error";
        lua_pop(state, 1);
        throw std::runtime_error(message);
    }
}

bool HoldsValue(lua_State* state, int index)
{
    const int top = lua_gettop(state);
    // With three values on the stack, indexes 1 to 3 and -1 to -3 hold values, while 0, 4 and -4
    // do not.
    return (index >= 1 && index <= top) || (index < 0 && -index <= top);
}

const char* TypeNameAt(lua_State* state, int index)
{
    return HoldsValue(state, index) ? lua_typename(state, lua_type(state, index)) : "no value";
}

void ThrowBadArgument(lua_State* state, int index, int position, const char* expected)
{
    // The message reads, for example, "bad argument #2 (string expected, got number)".
    throw LuaMadeSimple::LuaError("bad argument #" + std::to_string(position) + " (" + expected + " expected, got " +
                                  TypeNameAt(state, index) + ")");
}
} // namespace RC::StandIn::Detail
