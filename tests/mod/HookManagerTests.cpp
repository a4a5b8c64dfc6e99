/*
 * Checks HookManager's bookkeeping against the hooks LiveHooks() reports and the log lines
 * captured during each test. Each test registers player-event hooks by path, then compares the
 * live hooks and the exact log lines with their levels. Registering logs the pair of ids the
 * registry returned. Releasing walks the registrations in the order they were made, logging a
 * count line, one line per hook and a closing line. TearDown releases everything so that no hook
 * carries over into the next test.
 */
#include <mod/HookManager.hpp>

#include <StandIn/Hooks.hpp>
#include <StandIn/LogCapture.hpp>
#include <Unreal/UObjectGlobals.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace
{
using RC::StandIn::LogLine;
using testing::ElementsAre;

const std::wstring CargoPath = L"/Script/Halvern.HalvernPlayerController:ServerCargoArrived";
const std::wstring LoadPath = L"/Script/Halvern.HalvernPlayerController:ServerLoadCargo";

class HookRegistry : public testing::Test
{
protected:
    // Only the capture sees log lines; the capture member already exists here, because fixture
    // members are built before SetUp runs.
    void SetUp() override { RC::StandIn::SetStdoutEcho(false); }
    // Runs even after a failed assertion, so registrations never leak into the next test.
    void TearDown() override { HookManager::UnregisterAllHooks(); }

    RC::StandIn::ScopedLogCapture log;
};

TEST_F(HookRegistry, RegisteringHooksThePathAndLogsTheLoaderIds)
{
    HookManager::RegisterPlayerEventHook(CargoPath, "ServerCargoArrived", {});

    const auto live = RC::StandIn::LiveHooks();
    ASSERT_EQ(live.size(), 1U);
    EXPECT_EQ(live[0].path, CargoPath);
    // The ids come back from the live hook because the test cannot choose them; the message must
    // carry both, in order.
    const auto expected = L"Registered hook for " + CargoPath + L" with IDs (" + std::to_wstring(live[0].ids.first) +
                          L", " + std::to_wstring(live[0].ids.second) + L")";
    EXPECT_THAT(log.Lines(), ElementsAre(LogLine{2, expected}));
}

TEST_F(HookRegistry, ReleasesEveryRegistrationInOrderEvenOfTheSamePath)
{
    HookManager::RegisterPlayerEventHook(CargoPath, "ServerCargoArrived", {});
    HookManager::RegisterPlayerEventHook(LoadPath, "ServerLoadCargo", {});
    HookManager::RegisterPlayerEventHook(CargoPath, "ServerCargoArrived", {});
    ASSERT_EQ(RC::StandIn::LiveHooks().size(), 3U);
    // Cleared so that only the release lines are compared below.
    log.Clear();

    HookManager::UnregisterAllHooks();

    EXPECT_TRUE(RC::StandIn::LiveHooks().empty());
    EXPECT_THAT(log.Lines(), ElementsAre(LogLine{1, L"Unregistering 3 hooks..."},
                                         LogLine{2, L"Unregistered hook for " + CargoPath},
                                         LogLine{2, L"Unregistered hook for " + LoadPath},
                                         LogLine{2, L"Unregistered hook for " + CargoPath},
                                         LogLine{1, L"All hooks unregistered."}));

    // A second release with nothing registered still logs a count line, reading 0, and the closing
    // line.
    log.Clear();
    HookManager::UnregisterAllHooks();
    EXPECT_THAT(log.Lines(), ElementsAre(LogLine{1, L"Unregistering 0 hooks..."},
                                         LogLine{1, L"All hooks unregistered."}));
}

TEST_F(HookRegistry, ReleasingLeavesHooksItDidNotRegister)
{
    const auto none = [](RC::Unreal::UnrealScriptFunctionCallableContext&, void*) {};
    // Registered directly rather than through HookManager, so it is outside HookManager's own
    // list.
    const auto foreign = RC::Unreal::UObjectGlobals::RegisterHook(LoadPath, none, none, nullptr);

    HookManager::UnregisterAllHooks();

    const auto live = RC::StandIn::LiveHooks();
    ASSERT_EQ(live.size(), 1U);
    EXPECT_EQ(live[0].ids, foreign);
    // Removed by hand because, as shown above, UnregisterAllHooks in TearDown leaves it in place.
    RC::Unreal::UObjectGlobals::UnregisterHook(LoadPath, foreign);
}
} // namespace
