/*
 * Opens the mod's shared library with the platform loader and resolves its start_mod and
 * uninstall_mod exports into function pointers. InstalledMod calls start_mod when it is
 * constructed and hands the same pointer back to uninstall_mod when it is destroyed. Every failure
 * here surfaces as std::runtime_error.
 */
#include "ModLibrary.hpp"

#include <stdexcept>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace Host
{
namespace
{
#if defined(_WIN32)
using Handle = HMODULE;

Handle Open(const std::filesystem::path& path)
{
    Handle handle = LoadLibraryW(path.c_str());
    if (handle == nullptr)
    {
        throw std::runtime_error("cannot load " + path.string() + ": error " + std::to_string(GetLastError()));
    }
    return handle;
}

template <typename Function>
Function Export(Handle handle, const char* name)
{
    // Through void(*)(), the one function type that converts to any other without a warning.
    auto* address = reinterpret_cast<void (*)()>(GetProcAddress(handle, name));
    if (address == nullptr)
    {
        throw std::runtime_error(std::string("the mod exports no ") + name);
    }
    return reinterpret_cast<Function>(address);
}
#else
using Handle = void*;

Handle Open(const std::filesystem::path& path)
{
    // RTLD_NOW resolves every symbol at load time, so a missing dependency fails here rather than
    // during a later call. RTLD_LOCAL keeps the mod's symbols out of the global namespace.
    Handle handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        throw std::runtime_error(dlerror());
    }
    return handle;
}

template <typename Function>
Function Export(Handle handle, const char* name)
{
    void* address = dlsym(handle, name);
    if (address == nullptr)
    {
        throw std::runtime_error(std::string("the mod exports no ") + name);
    }
    return reinterpret_cast<Function>(address);
}
#endif
} // namespace

ModLibrary::ModLibrary(const std::filesystem::path& path)
{
    // The handle is not stored, so nothing ever closes it and the library stays loaded for the
    // rest of the process.
    const Handle handle = Open(path);
    StartExport = Export<StartFunction>(handle, "start_mod");
    UninstallExport = Export<UninstallFunction>(handle, "uninstall_mod");
}

InstalledMod::InstalledMod(const ModLibrary& library) : Library(library), Mod(library.StartMod())
{
    // A null mod is rejected here, so operator* and operator-> never see null.
    if (Mod == nullptr)
    {
        throw std::runtime_error("start_mod returned no mod");
    }
}

InstalledMod::~InstalledMod()
{
    Library.UninstallMod(Mod);
}
} // namespace Host
