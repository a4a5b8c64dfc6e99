/*
 * Keeps one process-wide list of hooks keyed by function path, each with optional pre and post
 * callbacks and a pair of ids. RegisterHook and UnregisterHook edit that list under a single
 * mutex. RunHookedCall runs the callbacks for a path, and LiveHooks reports what is registered.
 */
#include <StandIn/Hooks.hpp>

#include <mutex>

namespace RC
{
namespace
{
struct Hook
{
    std::wstring path;
    std::pair<int, int> ids;
    Unreal::UObjectGlobals::HookCallback pre;
    Unreal::UObjectGlobals::HookCallback post;
    void* customData;
};

struct HookTable
{
    std::mutex Mutex;
    std::vector<Hook> Hooks;
    int NextId = 1;
};

HookTable& Table()
{
    static HookTable table;
    return table;
}
} // namespace

namespace Unreal::UObjectGlobals
{
std::pair<int, int> RegisterHook(const std::wstring& path, const HookCallback& pre, const HookCallback& post,
                                 void* customData)
{
    auto& table = Table();
    std::lock_guard lock(table.Mutex);
    // Ids come in consecutive pairs from NextId: the first registration gets {1,2} and the second
    // {3,4}. Registering the same path twice yields two separate entries.
    const std::pair<int, int> ids{table.NextId, table.NextId + 1};
    table.NextId += 2;
    table.Hooks.push_back(Hook{path, ids, pre, post, customData});
    return ids;
}

void UnregisterHook(const std::wstring& path, std::pair<int, int> ids)
{
    auto& table = Table();
    std::lock_guard lock(table.Mutex);
    // Only an entry matching both the path and the ids is removed; unknown ids leave the list
    // unchanged.
    std::erase_if(table.Hooks, [&](const Hook& hook) { return hook.path == path && hook.ids == ids; });
}
} // namespace Unreal::UObjectGlobals

namespace StandIn
{
int RunHookedCall(const std::wstring& path, Unreal::UnrealScriptFunctionCallableContext& context)
{
    // Copied so that callbacks may register or unregister hooks while they run.
    std::vector<Hook> live;
    {
        auto& table = Table();
        std::lock_guard lock(table.Mutex);
        for (const auto& hook : table.Hooks)
        {
            if (hook.path == path)
            {
                live.push_back(hook);
            }
        }
    }
    int ran = 0;
    // Every pre callback runs, in registration order, before any post callback. The count covers
    // only callbacks actually called: one hook with both plus one with only pre gives 3, and a
    // path with no hooks gives 0.
    for (auto& hook : live)
    {
        if (hook.pre)
        {
            hook.pre(context, hook.customData);
            ++ran;
        }
    }
    for (auto& hook : live)
    {
        if (hook.post)
        {
            hook.post(context, hook.customData);
            ++ran;
        }
    }
    return ran;
}

std::vector<HookRegistration> LiveHooks()
{
    auto& table = Table();
    std::lock_guard lock(table.Mutex);
    std::vector<HookRegistration> result;
    for (const auto& hook : table.Hooks)
    {
        result.push_back(HookRegistration{hook.path, hook.ids});
    }
    return result;
}
} // namespace StandIn
} // namespace RC
