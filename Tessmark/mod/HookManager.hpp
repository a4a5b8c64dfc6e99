#pragma once

#include <Unreal/FFrame.hpp>

#include <boost/json/object.hpp>

#include <functional>
#include <string>
#include <utility>
#include <vector>

// A captured call: {"hook", "timestamp", "data": {"CharacterGuid", ...}, "_seq"}.
using PlayerEvent = boost::json::object;

// Adds a call's payload to the event's data; false drops the event.
using EventExtractor = std::function<bool(RC::Unreal::UnrealScriptFunctionCallableContext&, boost::json::object&)>;

struct HookRecord
{
    std::wstring path;
    std::pair<int, int> ids;
};

// Registers the player-event hooks and releases them together. The registry has no lock: the
// loader never runs the mod's entry points and overrides, its only users, concurrently.
class HookManager
{
public:
    HookManager() = delete;

    static void RegisterPlayerEventHook(const std::wstring& path, const std::string& eventName,
                                        EventExtractor extractor);
    static void UnregisterAllHooks();

private:
    static std::vector<HookRecord>& Registry();
};
