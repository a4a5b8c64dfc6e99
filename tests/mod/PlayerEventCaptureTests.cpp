/*
 * Drives player-event hooks end to end: a PlayerWorld defines two functions, HookManager hooks
 * them, and calling a hooked function on a player object should store one event in the shared
 * EventLog. Tests read only the events numbered after the newest one at capture time, so events
 * left by earlier tests do not count. Parameterized cases cover players whose GUID cannot be
 * reached and extractors that fail or throw. In each of these cases nothing is stored and one
 * specific line is logged. The next stored event must then take the very next number, which shows
 * that the failed call used none.
 */
#include <mod/EventLog.hpp>
#include <mod/HookManager.hpp>

#include <PlayerWorld.hpp>
#include <Portability.hpp>
#include <StandIn/LogCapture.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using RC::StandIn::LogLine;
using RC::Unreal::FGuid;
using RC::Unreal::UObject;
using RC::Unreal::UnrealScriptFunctionCallableContext;
using testing::ElementsAre;

const std::wstring CapturedPath = L"/Script/Halvern.HalvernPlayerController:ServerSignContract";
const std::wstring PlainPath = L"/Script/Halvern.HalvernPlayerController:ServerResetVehicleAt";
// These four words must format as SomeGuidText below.
const FGuid SomeGuid{0x01234567, 0x89ABCDEF, 0x0000000F, 0xF0000000};
const char* const SomeGuidText = "0123456789ABCDEF0000000FF0000000";

std::vector<std::string> Keys(const boost::json::object& object)
{
    std::vector<std::string> keys;
    for (const auto& member : object)
    {
        keys.emplace_back(member.key());
    }
    return keys;
}

// Gives 0 for an empty log, so that Since(before) then returns every stored event.
std::uint64_t NewestSeq()
{
    const auto records = EventLog::GetInstance().Since(0);
    return records.empty() ? 0 : records.back().seq;
}

// Calls through two hooks: CapturedPath ("ServerSignContract") with the test's extractor,
// PlainPath ("ServerResetVehicleAt") with none.
class PlayerEventCapture : public testing::Test
{
protected:
    void SetUp() override
    {
        RC::StandIn::SetStdoutEcho(false);
        world.DefineFunction(CapturedPath, {});
        world.DefineFunction(PlainPath, {});
        // Only PlainPath is hooked here; CapturedPath is hooked by Capture, so each test supplies
        // its own extractor.
        HookManager::RegisterPlayerEventHook(PlainPath, "ServerResetVehicleAt", {});
    }
    void TearDown() override { HookManager::UnregisterAllHooks(); }

    void Capture(EventExtractor extractor)
    {
        // Registering comes before the log is cleared, so the registration line never appears
        // among the lines a test compares.
        HookManager::RegisterPlayerEventHook(CapturedPath, "ServerSignContract", std::move(extractor));
        log.Clear();
        // The newest number is taken after registering, so NewEvents sees only what the test's
        // calls store.
        before = NewestSeq();
    }

    std::vector<EventRecord> NewEvents() const { return EventLog::GetInstance().Since(before); }

    // A later stored event must take the very next number.
    void ExpectNoNumberUsed()
    {
        // Calls the hook without an extractor, for a player whose GUID is found, so exactly one
        // event should be stored.
        world.CallHooked(world.NewPlayer(SomeGuid), PlainPath, {});
        const auto events = NewEvents();
        ASSERT_EQ(events.size(), 1U);
        EXPECT_EQ(events[0].seq, before + 1);
    }

    PlayerWorld world;
    RC::StandIn::ScopedLogCapture log;
    std::uint64_t before{0};
};

TEST_F(PlayerEventCapture, StoresTheEnvelopeWithTheExtractorsMembersInOrder)
{
    UObject* player = world.NewPlayer(SomeGuid);
    std::vector<std::string> keysSeen;
    UObject* selfSeen = nullptr;
    // The extractor runs with data already holding CharacterGuid and with the called object as
    // context.Context. Members it adds follow the GUID in the order they were added.
    Capture([&](UnrealScriptFunctionCallableContext& context, boost::json::object& data) {
        keysSeen = Keys(data);
        selfSeen = context.Context;
        data["Zeta"] = 1;
        data["Alpha"] = "a";
        return true;
    });
    // Timestamps are in seconds, taken on both sides of the call, so the stored timestamp must lie
    // between them.
    const auto earliest = Portable::UnixTimeSeconds();

    world.CallHooked(player, CapturedPath, {});

    const auto latest = Portable::UnixTimeSeconds();
    EXPECT_EQ(keysSeen, std::vector<std::string>{"CharacterGuid"});
    EXPECT_EQ(selfSeen, player);
    const auto events = NewEvents();
    ASSERT_EQ(events.size(), 1U);
    const boost::json::object event = events[0].Copy();
    // _seq is appended after the hook, timestamp and data members, so it comes last.
    EXPECT_EQ(Keys(event), (std::vector<std::string>{"hook", "timestamp", "data", "_seq"}));
    EXPECT_EQ(event.at("hook"), "ServerSignContract");
    EXPECT_GE(event.at("timestamp").as_int64(), earliest);
    EXPECT_LE(event.at("timestamp").as_int64(), latest);
    EXPECT_EQ(event.at("_seq").as_uint64(), before + 1);
    const auto& data = event.at("data").as_object();
    EXPECT_EQ(Keys(data), (std::vector<std::string>{"CharacterGuid", "Zeta", "Alpha"}));
    EXPECT_EQ(data.at("CharacterGuid"), SomeGuidText);
    // A stored event leaves only the start line; success writes no line of its own.
    EXPECT_THAT(log.Lines(), ElementsAre(LogLine{2, L"Start of hook ServerSignContract"}));
}

TEST_F(PlayerEventCapture, WithoutExtractorTheDataHoldsOnlyTheGuidEvenAllZero)
{
    Capture({});
    // An all-zero GUID is still a found GUID: it is stored as 32 zero digits rather than treated
    // as missing.
    world.CallHooked(world.NewPlayer(FGuid{}), CapturedPath, {});

    const auto events = NewEvents();
    ASSERT_EQ(events.size(), 1U);
    const boost::json::object event = events[0].Copy();
    EXPECT_EQ(event.at("hook"), "ServerSignContract");
    EXPECT_EQ(event.at("data"), (boost::json::object{{"CharacterGuid", std::string(32, '0')}}));
}

// Ways in which the acting player's GUID cannot be found.
struct NoGuid
{
    const char* name;
    std::function<UObject*(PlayerWorld&)> makeSelf;
};

void PrintTo(const NoGuid& param, std::ostream* out)
{
    *out << param.name;
}

class PlayerEventCaptureNoGuid : public PlayerEventCapture, public testing::WithParamInterface<NoGuid>
{
};

TEST_P(PlayerEventCaptureNoGuid, LogsOneWarningAndStoresNothing)
{
    UObject* self = GetParam().makeSelf(world);
    bool extractorRan = false;
    // The assignment yields true, so the extractor both records that it ran and reports success.
    Capture([&](UnrealScriptFunctionCallableContext&, boost::json::object&) { return extractorRan = true; });

    world.CallHooked(self, CapturedPath, {});

    // When the GUID lookup fails, the extractor is never called.
    EXPECT_FALSE(extractorRan);
    EXPECT_TRUE(NewEvents().empty());
    EXPECT_THAT(log.Lines(), ElementsAre(LogLine{2, L"Start of hook ServerSignContract"},
                                         LogLine{3, L"Could not get CharacterGuid for hook ServerSignContract"}));
    ExpectNoNumberUsed();
}

// Each case breaks the path from the called object to the GUID at a different step: no object at
// all, an object whose class has no PlayerState property, a controller created without a
// PlayerState value, and a player state whose class has no CharacterGuid.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlayerEventCaptureNoGuid,
    testing::Values(
        NoGuid{"NoObject", [](PlayerWorld&) -> UObject* { return nullptr; }},
        NoGuid{"NoPlayerStateProperty",
               [](PlayerWorld& w) { return w.NewObject(w.DefineClass(L"Pawn", {{L"Health", L"int32"}})); }},
        NoGuid{"NullPlayerState", [](PlayerWorld& w) { return w.NewObject(w.ControllerClass); }},
        NoGuid{"PlayerStateWithoutGuid",
               [](PlayerWorld& w) {
                   UObject* state = w.NewObject(w.DefineClass(L"SpectatorState", {{L"Score", L"int32"}}));
                   return w.NewObject(w.ControllerClass, {{L"PlayerState", state}});
               }}),
    [](const testing::TestParamInfo<NoGuid>& param) { return std::string(param.param.name); });

// Extractors that drop their event, and the line each drop leaves.
struct Dropping
{
    const char* name;
    EventExtractor extractor;
    LogLine line;
};

void PrintTo(const Dropping& param, std::ostream* out)
{
    *out << param.name;
}

class PlayerEventCaptureDrop : public PlayerEventCapture, public testing::WithParamInterface<Dropping>
{
};

TEST_P(PlayerEventCaptureDrop, LogsTheDropAndStoresNothing)
{
    Capture(GetParam().extractor);

    world.CallHooked(world.NewPlayer(SomeGuid), CapturedPath, {});

    EXPECT_TRUE(NewEvents().empty());
    EXPECT_THAT(log.Lines(), ElementsAre(LogLine{2, L"Start of hook ServerSignContract"}, GetParam().line));
    ExpectNoNumberUsed();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlayerEventCaptureDrop,
    testing::Values(
        Dropping{"ReturnsFalseAfterAddingMembers",
                 [](UnrealScriptFunctionCallableContext&, boost::json::object& data) {
                     // Members written before returning false must not reach the log, because the
                     // whole event is dropped.
                     data["ContractGuid"] = "half-written";
                     return false;
                 },
                 LogLine{2, L"Data extraction failed or was aborted for hook ServerSignContract"}},
        Dropping{"Throws",
                 [](UnrealScriptFunctionCallableContext&, boost::json::object& data) -> bool {
                     data["ContractGuid"] = "half-written";
                     // The exception's message is carried into the logged line, and the data
                     // written before the throw is dropped along with the event.
                     throw std::runtime_error("Contract property not found");
                 },
                 LogLine{4, L"Exception in data extractor for hook ServerSignContract: Contract property not found"}}),
    [](const testing::TestParamInfo<Dropping>& param) { return std::string(param.param.name); });
} // namespace
