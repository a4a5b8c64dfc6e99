/*
 * Gives every mod callback an empty body, so a class derived from this one overrides only the
 * events it needs and inherits a no-op for the rest. Construction and destruction are defaulted.
 */
#include <Mod/CppUserModBase.hpp>

namespace RC
{
CppUserModBase::CppUserModBase() = default;
CppUserModBase::~CppUserModBase() = default;

void CppUserModBase::on_update() {}
void CppUserModBase::on_unreal_init() {}
void CppUserModBase::on_ui_init() {}
void CppUserModBase::on_program_start() {}
// The four on_lua_start overloads differ only in two ways: whether a wide-string view comes first,
// and whether the last argument is one Lua pointer or a vector of them. Each ignores every
// argument, and on_lua_stop below repeats the same four shapes.
void CppUserModBase::on_lua_start(LuaMadeSimple::Lua&, LuaMadeSimple::Lua&, LuaMadeSimple::Lua&, LuaMadeSimple::Lua*) {}
void CppUserModBase::on_lua_start(std::wstring_view, LuaMadeSimple::Lua&, LuaMadeSimple::Lua&, LuaMadeSimple::Lua&,
                                  LuaMadeSimple::Lua*)
{
}
void CppUserModBase::on_lua_start(LuaMadeSimple::Lua&, LuaMadeSimple::Lua&, LuaMadeSimple::Lua&,
                                  std::vector<LuaMadeSimple::Lua*>&)
{
}
void CppUserModBase::on_lua_start(std::wstring_view, LuaMadeSimple::Lua&, LuaMadeSimple::Lua&, LuaMadeSimple::Lua&,
                                  std::vector<LuaMadeSimple::Lua*>&)
{
}
void CppUserModBase::on_lua_stop(LuaMadeSimple::Lua&, LuaMadeSimple::Lua&, LuaMadeSimple::Lua&, LuaMadeSimple::Lua*) {}
void CppUserModBase::on_lua_stop(std::wstring_view, LuaMadeSimple::Lua&, LuaMadeSimple::Lua&, LuaMadeSimple::Lua&,
                                 LuaMadeSimple::Lua*)
{
}
void CppUserModBase::on_lua_stop(LuaMadeSimple::Lua&, LuaMadeSimple::Lua&, LuaMadeSimple::Lua&,
                                 std::vector<LuaMadeSimple::Lua*>&)
{
}
void CppUserModBase::on_lua_stop(std::wstring_view, LuaMadeSimple::Lua&, LuaMadeSimple::Lua&, LuaMadeSimple::Lua&,
                                 std::vector<LuaMadeSimple::Lua*>&)
{
}
void CppUserModBase::on_dll_load(std::wstring_view) {}
void CppUserModBase::render_tab() {}
void CppUserModBase::on_cpp_mods_loaded() {}
} // namespace RC
