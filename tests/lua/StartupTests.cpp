/*
 * Tests the mod's lifecycle through its exported start_mod and uninstall_mod. A repeated
 * on_unreal_init must unregister and re-register the same sixteen hooks without creating a second
 * API server, and uninstalling must release them all. on_lua_start must register its Lua functions
 * on the first state it is given and on no other. Hooks are read from the live hook list and
 * messages from captured log lines.
 */
#include <Mod/CppUserModBase.hpp>
#include <LuaMadeSimple/LuaMadeSimple.hpp>
#include <StandIn/Hooks.hpp>
#include <StandIn/LogCapture.hpp>
#include <TestPlatform.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

extern "C" RC::CppUserModBase* start_mod();
extern "C" void uninstall_mod(RC::CppUserModBase* mod);

namespace
{
using RC::LuaMadeSimple::Lua;
using RC::StandIn::LogLine;

// Paths of the live hooks in the order the hook list gives them.
std::vector<std::wstring> LivePaths()
{
    std::vector<std::wstring> paths;
    for (const auto& hook : RC::StandIn::LiveHooks())
    {
        paths.push_back(hook.path);
    }
    return paths;
}

// The rest of every logged line that begins with prefix, in order.
std::vector<std::wstring> LinesAfter(const std::vector<LogLine>& lines, std::wstring_view prefix)
{
    std::vector<std::wstring> rests;
    for (const auto& line : lines)
    {
        if (line.text.starts_with(prefix))
        {
            rests.push_back(line.text.substr(prefix.size()));
        }
    }
    return rests;
}

class Startup : public testing::Test
{
protected:
    void SetUp() override
    {
        RC::StandIn::SetStdoutEcho(false);
        // Let the system pick the server's port, so that parallel test runs never collide.
        TestPlatform::SetEnvironment("MOD_MANAGEMENT_PORT", "0");
    }

    RC::StandIn::ScopedLogCapture log;
};

TEST_F(Startup, RepeatedUnrealInitKeepsOneRegistrationPerHookAndReleasesInOrder)
{
    RC::CppUserModBase* mod = start_mod();
    mod->on_unreal_init();
    const std::vector<std::wstring> first = LivePaths();
    ASSERT_EQ(first.size(), 16u);
    // Sixteen distinct paths: a hook registered twice would make the set smaller than the list.
    EXPECT_EQ(std::set<std::wstring>(first.begin(), first.end()).size(), 16u) << "a function hooked twice";

    log.Clear();
    mod->on_unreal_init();

    EXPECT_EQ(LivePaths(), first);
    const auto lines = log.Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), (LogLine{1, L"Unregistering 16 hooks..."}));
    // Each hook is unregistered in the order it was registered.
    EXPECT_EQ(LinesAfter(lines, L"Unregistered hook for "), first);
    EXPECT_THAT(LinesAfter(lines, L"[Tessmark] API server listening at "), testing::IsEmpty())
        << "a second server was created";

    log.Clear();
    uninstall_mod(mod);

    EXPECT_THAT(RC::StandIn::LiveHooks(), testing::IsEmpty());
    // Uninstalling releases the hooks in that same order again.
    EXPECT_EQ(LinesAfter(log.Lines(), L"Unregistered hook for "), first);
}

TEST_F(Startup, LuaStartRegistersTheFunctionsOnTheFirstStateOnly)
{
    using LuaState = std::unique_ptr<lua_State, void (*)(lua_State*)>;
    std::vector<LuaState> states;
    for (int i = 0; i < 4; ++i)
    {
        // Four separate states, so a function registered on the wrong one shows as a non-nil
        // global there.
        states.emplace_back(luaL_newstate(), lua_close);
    }
    Lua lua(states[0].get());
    Lua mainLua(states[1].get());
    Lua asyncLua(states[2].get());
    Lua hookLua(states[3].get());
    std::vector<Lua*> hookLuas{&hookLua};
    RC::CppUserModBase* mod = start_mod();
    log.Clear();

    mod->on_lua_start(lua, mainLua, asyncLua, hookLuas);

    for (const char* name : {"ExportStructAsText", "AddPoliceSuspect"})
    {
        EXPECT_EQ(lua_getglobal(states[0].get(), name), LUA_TFUNCTION) << name;
        for (std::size_t other = 1; other < states.size(); ++other)
        {
            EXPECT_EQ(lua_getglobal(states[other].get(), name), LUA_TNIL) << name << " on state " << other;
        }
    }
    // The list of hook states is left as it was given.
    EXPECT_THAT(hookLuas, testing::ElementsAre(&hookLua));
    EXPECT_THAT(log.Lines(), testing::IsEmpty());
    uninstall_mod(mod);
}
} // namespace
