#pragma once

#include <Unreal/UObjectGlobals.hpp>

#include <string>
#include <vector>

// Stand-in only: what the engine does when a hooked function is called, and a view of
// the live registrations for tests.
namespace RC::StandIn
{
// Runs the first callback of every live hook on path in registration order, then the
// second callbacks; returns how many callbacks ran (empty callbacks are not counted).
RC_API int RunHookedCall(const std::wstring& path, Unreal::UnrealScriptFunctionCallableContext& context);

struct HookRegistration
{
    std::wstring path;
    std::pair<int, int> ids;
};

// Live registrations, oldest first.
RC_API std::vector<HookRegistration> LiveHooks();
} // namespace RC::StandIn
