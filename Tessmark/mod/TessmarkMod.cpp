/*
 * Sets the mod's identity fields and logs the load on construction; destruction removes every
 * registered hook and swallows any exception.
 */
#include <mod/TessmarkMod.hpp>

#include <mod/HookManager.hpp>

#include <DynamicOutput/Output.hpp>

Tessmark::Tessmark()
{
    ModName = L"Tessmark";
    ModVersion = L"0.1.0";
    ModDescription = L"Mods for Halvern and Halvern dedicated server";
    ModAuthors = L"Tessmark team";

    RC::Output::send<RC::LogLevel::Verbose>(L"[{}] mod loaded\n", ModName);
}

Tessmark::~Tessmark()
{
    // Unloading must never take the game down with it.
    try
    {
        HookManager::UnregisterAllHooks();
    }
    catch (...)
    {
    }
}
