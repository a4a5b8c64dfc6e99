/*
 * Registers each player-event hook with the engine, giving the capture as the first callback and a
 * no-op as the second, and keeps each path with its returned id pair. UnregisterAllHooks hands
 * every kept pair back to the engine and then empties the registry.
 */
#include <mod/HookManager.hpp>

#include <mod/PlayerEventCapture.hpp>

#include <DynamicOutput/Output.hpp>
#include <Unreal/UObjectGlobals.hpp>

#include <cstdint>
#include <functional>
#include <utility>

void HookManager::RegisterPlayerEventHook(const std::wstring& path, const std::string& eventName,
                                          EventExtractor extractor)
{
    using RC::Unreal::UObjectGlobals::HookCallback;
    // Each hook gets its own PlayerEventCapture, bound by value with the event name and extractor,
    // so OnPlayerEvent runs on that copy.
    const HookCallback capture =
        std::bind_front(&PlayerEventCapture::OnPlayerEvent, PlayerEventCapture{eventName, std::move(extractor)});
    const HookCallback nothing = [](RC::Unreal::UnrealScriptFunctionCallableContext&, void*) {};

    const auto ids = RC::Unreal::UObjectGlobals::RegisterHook(path, capture, nothing, nullptr);
    // Kept so UnregisterAllHooks can give the engine the same path and ids back.
    Registry().push_back(HookRecord{path, ids});
    RC::Output::send<RC::LogLevel::Verbose>(L"Registered hook for {} with IDs ({}, {})", path, ids.first, ids.second);
}

void HookManager::UnregisterAllHooks()
{
    auto& registry = Registry();
    RC::Output::send<RC::LogLevel::Normal>(L"Unregistering {} hooks...", static_cast<std::uint64_t>(registry.size()));
    for (const auto& record : registry)
    {
        RC::Unreal::UObjectGlobals::UnregisterHook(record.path, record.ids);
        RC::Output::send<RC::LogLevel::Verbose>(L"Unregistered hook for {}", record.path);
    }
    // Emptied so a later unregister round does not hand these ids back again.
    registry.clear();
    RC::Output::send<RC::LogLevel::Normal>(L"All hooks unregistered.");
}

std::vector<HookRecord>& HookManager::Registry()
{
    // Built on first use so that registering never depends on the order of static initialisation.
    static std::vector<HookRecord> registry;
    return registry;
}
