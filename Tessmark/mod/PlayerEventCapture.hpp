#pragma once

#include <mod/HookManager.hpp>

#include <string>

// The first callback of every player-event hook: turns one hooked call into one event.
struct PlayerEventCapture
{
    std::string eventName;
    EventExtractor extractor;

    // The custom-data pointer is ignored.
    void OnPlayerEvent(RC::Unreal::UnrealScriptFunctionCallableContext& context, void* customData) const;
};
