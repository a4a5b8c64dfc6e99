#include <mod/HookManager.hpp>

#include <StandIn/Hooks.hpp>
#include <StandIn/LogCapture.hpp>
#include <Unreal/UObjectGlobals.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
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
    void SetUp() override { RC::StandIn::SetStdoutEcho(false); }
    void TearDown() override { HookManager::UnregisterAllHooks(); }

    RC::StandIn::ScopedLogCapture log;
};

TEST_F(HookRegistry, RegisteringHooksThePathAndLogsTheLoaderIds)
{
    HookManager::RegisterPlayerEventHook(CargoPath, "ServerCargoArrived", {});

    const auto live = RC::StandIn::LiveHooks();
    ASSERT_EQ(live.size(), 1U);
    EXPECT_EQ(live[0].path, CargoPath);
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
    log.Clear();

    HookManager::UnregisterAllHooks();

    EXPECT_TRUE(RC::StandIn::LiveHooks().empty());
    EXPECT_THAT(log.Lines(), ElementsAre(LogLine{1, L"Unregistering 3 hooks..."},
                                         LogLine{2, L"Unregistered hook for " + CargoPath},
                                         LogLine{2, L"Unregistered hook for " + LoadPath},
                                         LogLine{2, L"Unregistered hook for " + CargoPath},
                                         LogLine{1, L"All hooks unregistered."}));

    log.Clear();
    HookManager::UnregisterAllHooks();
    EXPECT_THAT(log.Lines(), ElementsAre(LogLine{1, L"Unregistering 0 hooks..."},
                                         LogLine{1, L"All hooks unregistered."}));
}

TEST_F(HookRegistry, ReleasingLeavesHooksItDidNotRegister)
{
    const auto none = [](RC::Unreal::UnrealScriptFunctionCallableContext&, void*) {};
    const auto foreign = RC::Unreal::UObjectGlobals::RegisterHook(LoadPath, none, none, nullptr);

    HookManager::UnregisterAllHooks();

    const auto live = RC::StandIn::LiveHooks();
    ASSERT_EQ(live.size(), 1U);
    EXPECT_EQ(live[0].ids, foreign);
    RC::Unreal::UObjectGlobals::UnregisterHook(LoadPath, foreign);
}

struct GuidText
{
    RC::Unreal::FGuid guid;
    const char* text;
};

void PrintTo(const GuidText& param, std::ostream* out)
{
    *out << param.text;
}

class FormatGuidText : public testing::TestWithParam<GuidText>
{
};

TEST_P(FormatGuidText, WritesTheFourWordsAsUpperCaseHexInMemoryOrder)
{
    const auto& [guid, text] = GetParam();
    EXPECT_EQ(FormatGuid(guid.A, guid.B, guid.C, guid.D), text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormatGuidText,
    testing::Values(GuidText{{0, 0, 0, 0}, "00000000000000000000000000000000"},
                    GuidText{{0x01234567, 0x89ABCDEF, 0x0000000F, 0xF0000000}, "0123456789ABCDEF0000000FF0000000"},
                    GuidText{{0xFFFFFFFF, 0x00010000, 0x0000FFFF, 0x0000000A}, "FFFFFFFF000100000000FFFF0000000A"}));
} // namespace
