#pragma once

#include <LuaMadeSimple/LuaMadeSimple.hpp>

#include <array>

namespace Host
{
// The loader's three Lua states, each with Lua's standard libraries open; closed when this goes.
class LuaStates
{
public:
    LuaStates();
    ~LuaStates();
    LuaStates(const LuaStates&) = delete;
    LuaStates& operator=(const LuaStates&) = delete;

    RC::LuaMadeSimple::Lua& First() { return States[0]; }
    RC::LuaMadeSimple::Lua& Second() { return States[1]; }
    RC::LuaMadeSimple::Lua& Third() { return States[2]; }

private:
    std::array<RC::LuaMadeSimple::Lua, 3> States;
};
} // namespace Host
