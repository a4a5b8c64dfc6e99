#pragma once

#include <Unreal/FFrame.hpp>

#include <functional>
#include <string>
#include <utility>

namespace RC::Unreal::UObjectGlobals
{
using HookCallback = std::function<void(UnrealScriptFunctionCallableContext&, void*)>;

// Hooks the engine function at path; returns the registration's two ids.
RC_API std::pair<int, int> RegisterHook(const std::wstring& path, const HookCallback& pre, const HookCallback& post,
                                        void* customData);
RC_API void UnregisterHook(const std::wstring& path, std::pair<int, int> ids);
} // namespace RC::Unreal::UObjectGlobals
