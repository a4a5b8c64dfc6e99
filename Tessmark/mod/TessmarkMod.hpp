#pragma once

#include <Mod/CppUserModBase.hpp>

// The mod object the loader creates through start_mod. It holds no state of its own.
class Tessmark : public RC::CppUserModBase
{
public:
    Tessmark();
    ~Tessmark() override;

    void on_update() override {}
    void on_unreal_init() override;
    using RC::CppUserModBase::on_lua_start; // the loader's other forms keep their base versions
    void on_lua_start(RC::LuaMadeSimple::Lua& lua, RC::LuaMadeSimple::Lua& mainLua, RC::LuaMadeSimple::Lua& asyncLua,
                      std::vector<RC::LuaMadeSimple::Lua*>& hookLuas) override;
};
