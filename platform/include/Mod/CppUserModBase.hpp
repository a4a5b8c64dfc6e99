/*
 * Declares the base that a C++ mod derives from. The loader reaches the mod only through these
 * virtuals: update, init and load notifications, plus the start and stop of its Lua states. Four
 * public wide-string fields hold the mod's name, version, description and authors.
 */
#pragma once

#include <PlatformApi.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace RC
{
namespace LuaMadeSimple
{
class Lua;
}

// The loader's mod base class. The loader creates a mod through the DLL's
// start_mod and calls these operations in this slot order.
class RC_API CppUserModBase
{
public:
    std::wstring ModName;
    std::wstring ModVersion;
    std::wstring ModDescription;
    std::wstring ModAuthors;

    CppUserModBase();
    // Virtual, so deleting a mod through a CppUserModBase pointer runs the derived destructor.
    virtual ~CppUserModBase();

    // Copying is deleted, so each mod exists once and is used only through pointers or references.
    CppUserModBase(const CppUserModBase&) = delete;
    CppUserModBase& operator=(const CppUserModBase&) = delete;

    // Slots follow declaration order. Adding, removing or moving a virtual changes which override
    // the loader reaches in every mod built against this header.
    virtual void on_update();
    virtual void on_unreal_init();
    virtual void on_ui_init();
    virtual void on_program_start();
    // The four overloads differ in whether the mod name is passed and whether hook states come as
    // one pointer or as a vector. A derived class that overrides one of them hides the others from
    // its own name lookup. Virtual calls through the base still reach each override.
    virtual void on_lua_start(LuaMadeSimple::Lua& lua, LuaMadeSimple::Lua& mainLua, LuaMadeSimple::Lua& asyncLua,
                              LuaMadeSimple::Lua* hookLua);
    virtual void on_lua_start(std::wstring_view modName, LuaMadeSimple::Lua& lua, LuaMadeSimple::Lua& mainLua,
                              LuaMadeSimple::Lua& asyncLua, LuaMadeSimple::Lua* hookLua);
    virtual void on_lua_start(LuaMadeSimple::Lua& lua, LuaMadeSimple::Lua& mainLua, LuaMadeSimple::Lua& asyncLua,
                              std::vector<LuaMadeSimple::Lua*>& hookLuas);
    virtual void on_lua_start(std::wstring_view modName, LuaMadeSimple::Lua& lua, LuaMadeSimple::Lua& mainLua,
                              LuaMadeSimple::Lua& asyncLua, std::vector<LuaMadeSimple::Lua*>& hookLuas);
    // Mirrors the four on_lua_start signatures.
    virtual void on_lua_stop(LuaMadeSimple::Lua& lua, LuaMadeSimple::Lua& mainLua, LuaMadeSimple::Lua& asyncLua,
                             LuaMadeSimple::Lua* hookLua);
    virtual void on_lua_stop(std::wstring_view modName, LuaMadeSimple::Lua& lua, LuaMadeSimple::Lua& mainLua,
                             LuaMadeSimple::Lua& asyncLua, LuaMadeSimple::Lua* hookLua);
    virtual void on_lua_stop(LuaMadeSimple::Lua& lua, LuaMadeSimple::Lua& mainLua, LuaMadeSimple::Lua& asyncLua,
                             std::vector<LuaMadeSimple::Lua*>& hookLuas);
    virtual void on_lua_stop(std::wstring_view modName, LuaMadeSimple::Lua& lua, LuaMadeSimple::Lua& mainLua,
                             LuaMadeSimple::Lua& asyncLua, std::vector<LuaMadeSimple::Lua*>& hookLuas);
    virtual void on_dll_load(std::wstring_view dllName);
    virtual void render_tab();
    virtual void on_cpp_mods_loaded();
};
} // namespace RC
