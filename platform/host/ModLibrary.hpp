#pragma once

#include <Mod/CppUserModBase.hpp>

#include <filesystem>

namespace Host
{
#if defined(_WIN32)
inline constexpr const char* DefaultModFileName = "Tessmark.dll";
#else
inline constexpr const char* DefaultModFileName = "Tessmark.so";
#endif

// A mod's shared library and its two exports, found as the loader finds them.
// It is never unloaded: the mod's server threads outlive uninstall_mod.
class ModLibrary
{
public:
    // Throws std::runtime_error with the system's reason when the library or an export is missing.
    explicit ModLibrary(const std::filesystem::path& path);

    RC::CppUserModBase* StartMod() const { return StartExport(); }
    void UninstallMod(RC::CppUserModBase* mod) const { UninstallExport(mod); }

private:
    using StartFunction = RC::CppUserModBase* (*)();
    using UninstallFunction = void (*)(RC::CppUserModBase*);

    StartFunction StartExport;
    UninstallFunction UninstallExport;
};

// The mod object from start_mod, handed back to uninstall_mod when this goes.
class InstalledMod
{
public:
    explicit InstalledMod(const ModLibrary& library);
    ~InstalledMod();
    InstalledMod(const InstalledMod&) = delete;
    InstalledMod& operator=(const InstalledMod&) = delete;

    RC::CppUserModBase& operator*() const { return *Mod; }
    RC::CppUserModBase* operator->() const { return Mod; }

private:
    const ModLibrary& Library;
    RC::CppUserModBase* Mod;
};
} // namespace Host
