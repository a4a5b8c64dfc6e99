/*
 * Runs the character teleport, vehicle teleport and character respawn extractors through one
 * parameterized fixture. That fixture hooks every extractor onto the character teleport's
 * parameter list, so each call carries a location and both flags. The table row's writesFlags
 * decides whether the flags belong in the output, and Expected builds the text from that row. The
 * tests cover a native call, a call found through script mode, calls with no function or no
 * parameter block, and a parameter list without the location. A separate fixture shows how a flag
 * missing from the call is handled.
 */
#include <extractors/Extractors.hpp>

#include <ExtractorWorld.hpp>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace
{
using RC::StandIn::CallMode;
using RC::StandIn::LogLine;
using RC::StandIn::StructValue;
using RC::StandIn::Vector3;
using RC::Unreal::int64;

struct MovementHook
{
    const char* name;
    EventExtractor extractor;
    // True just for the row whose output should carry bCharge and bIsRespawn after the location.
    bool writesFlags;
};

// Gives gtest a printable form of the parameter: the hook name.
std::ostream& operator<<(std::ostream& out, const MovementHook& hook)
{
    return out << hook.name;
}

const MovementHook MovementHooks[] = {
    {"ServerTeleportCharacter", ExtractTeleportCharacter, true},
    {"ServerTeleportVehicle", ExtractTeleportVehicle, false},
    {"ServerRespawnCharacter", ExtractRespawnCharacter, false},
};

// The location comes out rounded with halves away from zero: 10.5 to 11, -20.5 to -21 and 30.4 to
// 30. A bCharge of 2 still comes out as true, so any nonzero flag value counts.
const StructValue EveryArgument{{L"AbsoluteLocation", Vector3{10.5, -20.5, 30.4}},
                                {L"bCharge", int64{2}},
                                {L"bIsRespawn", false}};

// Every hook gets both flag parameters; only the character teleport may copy them.
class Movement : public ExtractorTest, public testing::WithParamInterface<MovementHook>
{
protected:
    void SetUp() override
    {
        ExtractorTest::SetUp();
        Hook(GetParam().name, HalvernParams("ServerTeleportCharacter"), GetParam().extractor);
    }

    std::string Expected() const
    {
        // The flag text is appended after the location, so the location always leads the object.
        return DataWith(std::string(R"("AbsoluteLocation":{"X":11,"Y":-21,"Z":30})") +
                        (GetParam().writesFlags ? R"(,"bCharge":true,"bIsRespawn":false)" : ""));
    }
};

TEST_P(Movement, WritesTheLocationThenTheCharacterFlags)
{
    EXPECT_EQ(RunText(EveryArgument), Expected());
    EXPECT_TRUE(Lines().empty());
}

TEST_P(Movement, FindsTheFunctionBeforeTheCodePointer)
{
    EXPECT_EQ(RunText(EveryArgument, CallMode::Script), Expected());
}

TEST_P(Movement, DropsTheEventSilentlyWithoutFunctionOrParameterBlock)
{
    // Both modes give the same result: the event is dropped and only the drop line is logged.
    for (const CallMode mode : {CallMode::NoFunction, CallMode::NoLocals})
    {
        EXPECT_EQ(RunText(EveryArgument, mode), "dropped");
        EXPECT_EQ(Lines(), std::vector<LogLine>{DropLine()});
    }
}

TEST_P(Movement, ReportsAMissingLocation)
{
    // Only the location is removed from the parameter list; bCharge is still passed, yet the event
    // is dropped.
    Redefine(Without(HalvernParams("ServerTeleportCharacter"), {L"AbsoluteLocation"}));
    EXPECT_EQ(RunText({{L"bCharge", true}}), "dropped");
    EXPECT_EQ(Lines(),
              (std::vector<LogLine>{{3, WideEvent() + L": AbsoluteLocation property not found\n"}, DropLine()}));
}

INSTANTIATE_TEST_SUITE_P(MovementHooks, Movement, testing::ValuesIn(MovementHooks), CaseName());

class TeleportCharacter : public ExtractorTest
{
};

TEST_F(TeleportCharacter, AFlagTheCallLacksIsLeftOut)
{
    const auto params = HalvernParams("ServerTeleportCharacter");
    // The parameters are joined with bIsRespawn ahead of AbsoluteLocation and with no bCharge. The
    // output still puts the location first and has no bCharge key, so field order comes from the
    // extractor. A bIsRespawn of 255 is written as true.
    Hook("ServerTeleportCharacter", Joined(Only(params, {L"bIsRespawn"}), Only(params, {L"AbsoluteLocation"})),
         ExtractTeleportCharacter);
    EXPECT_EQ(RunText({{L"AbsoluteLocation", Vector3{}}, {L"bIsRespawn", int64{255}}}),
              DataWith(R"("AbsoluteLocation":{"X":0,"Y":0,"Z":0},"bIsRespawn":true)"));
}
} // namespace
