#pragma once

#include <Unreal/FFrame.hpp>

#include <boost/json/object.hpp>

#include <cstdint>
#include <functional>
#include <optional>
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

std::optional<std::string> GetPlayerCharacterGuid(RC::Unreal::UnrealScriptFunctionCallableContext& context);

// The four words as 32 upper-case hex digits.
std::string FormatGuid(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d);
