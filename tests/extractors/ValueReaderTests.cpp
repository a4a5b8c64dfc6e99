/*
 * Checks how the shared readers turn a location vector into whole numbers. It drives them through
 * the vehicle teleport hook under engine versions whose vector holds floats or doubles.
 * LocationTest hooks the function under one version and runs it with a single AbsoluteLocation
 * argument, giving the serialized location or "dropped". Components round half away from zero, and
 * any result outside the int32 range, NaN or an infinity comes out as the int32 minimum. The
 * reader must also follow a version change made after hooking. In script mode a call still gives
 * data, but it is dropped when there is neither a native nor a stored function.
 */
#include <extractors/Extractors.hpp>

#include <ExtractorWorld.hpp>

#include <StandIn/Hooks.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

// The shared readers, seen through the vehicle teleport, whose one member is a Location object.
namespace
{
using RC::StandIn::CallMode;
using RC::StandIn::LogLine;
using RC::StandIn::Vector3;

struct EngineVersion
{
    int major;
    int minor;
};

std::ostream& operator<<(std::ostream& out, const EngineVersion& version)
{
    return out << version.major << '.' << version.minor;
}

class LocationTest : public ExtractorTest
{
protected:
    // The hooked function is defined under the version, which fixes its vector's layout.
    void HookUnder(EngineVersion version)
    {
        // The version is set before Hook, so the function's parameters are defined under the
        // layout that this version selects.
        SetEngineVersion(version.major, version.minor);
        Hook("ServerTeleportVehicle", ExtractTeleportVehicle);
    }

    std::string LocationOf(Vector3 vector)
    {
        const auto data = Run({{L"AbsoluteLocation", vector}});
        // Only the AbsoluteLocation member is serialized, which leaves the rest of the event out
        // of the comparison; a dropped call has no data and gives the text "dropped".
        return data ? boost::json::serialize(data->at("AbsoluteLocation")) : "dropped";
    }
};

struct ComponentCase
{
    double component;
    long long expected;
};

std::ostream& operator<<(std::ostream& out, const ComponentCase& c)
{
    return out << c.component << " -> " << c.expected;
}

// Every expected out-of-range, NaN or infinite result below is this minimum, the same value that
// -2147483648.0 gives when it is read in range.
constexpr long long Int32Min = std::numeric_limits<std::int32_t>::min();

// Cases whose result is the same whether the component is stored as a float or a double.
const ComponentCase AnyLayoutCases[] = {
    {1.5, 2},
    {2.5, 3},
    {-0.5, -1},
    {-1.5, -2},
    {1.4999, 1},
    {0.4, 0},
    {-200.5, -201},
    {2147483647.5, Int32Min},
    {3.0e9, Int32Min},
    {-3.0e9, Int32Min},
    {std::numeric_limits<double>::quiet_NaN(), Int32Min},
    {std::numeric_limits<double>::infinity(), Int32Min},
    {-std::numeric_limits<double>::infinity(), Int32Min},
};

// Float layouts: 4.27, and a 5 with a negative minor; the others hold doubles.
const EngineVersion EngineVersions[] = {{4, 27}, {5, -1}, {5, 0}, {5, 3}, {6, 0}};

// Combines every version with every case, 5 × 13 = 65 instances, so each rounding rule is checked
// on both float and double layouts.
class LocationRounding : public LocationTest, public testing::WithParamInterface<std::tuple<EngineVersion, ComponentCase>>
{
};

TEST_P(LocationRounding, RoundsHalfAwayFromZeroWithinTheInt32Range)
{
    const auto [version, c] = GetParam();
    HookUnder(version);
    // All three axes get the same component, so the expected JSON repeats one number; for example
    // 2.5 gives {"X":3,"Y":3,"Z":3}.
    const auto e = std::to_string(c.expected);
    EXPECT_EQ(LocationOf({c.component, c.component, c.component}),
              Json(R"({"X":)" + e + R"(,"Y":)" + e + R"(,"Z":)" + e + "}"));
}

INSTANTIATE_TEST_SUITE_P(VersionsAndComponents, LocationRounding,
                         testing::Combine(testing::ValuesIn(EngineVersions), testing::ValuesIn(AnyLayoutCases)));

class DoubleLocationBounds : public LocationTest, public testing::WithParamInterface<ComponentCase>
{
};

TEST_P(DoubleLocationBounds, KeepsTheInt32Limits)
{
    HookUnder({5, 3});
    const auto e = std::to_string(GetParam().expected);
    EXPECT_EQ(LocationOf({GetParam().component, 0.0, 0.0}), Json(R"({"X":)" + e + R"(,"Y":0,"Z":0})"));
}

// 2147483646.5 rounds away from zero to 2147483647, the top of the range. -2147483648.0 is itself
// the minimum and in range. 2147483648.0 is one past the top and also gives the minimum.
INSTANTIATE_TEST_SUITE_P(Bounds, DoubleLocationBounds,
                         testing::Values(ComponentCase{2147483647.0, 2147483647}, ComponentCase{2147483647.4, 2147483647},
                                         ComponentCase{2147483646.5, 2147483647}, ComponentCase{-2147483647.4, -2147483647},
                                         ComponentCase{-2147483648.0, Int32Min}, ComponentCase{2147483648.0, Int32Min},
                                         ComponentCase{-2147483649.0, Int32Min}, ComponentCase{1.0e300, Int32Min}));

TEST_F(LocationTest, ReadsTheComponentsInOrderOnEveryLayout)
{
    // Hooks are removed at the end of each pass, so the next version's HookUnder registers the
    // function afresh.
    for (const EngineVersion version : EngineVersions)
    {
        HookUnder(version);
        // Each axis has its own value, so a swapped read shows: 100.4 gives 100, -200.5 gives -201
        // and 0.5 gives 1. The streamed version names the failing layout.
        EXPECT_EQ(LocationOf({100.4, -200.5, 0.5}), Json(R"({"X":100,"Y":-201,"Z":1})")) << version;
        HookManager::UnregisterAllHooks();
    }
}

TEST_F(LocationTest, TheVersionIsReadAtEachCall)
{
    HookUnder({4, 27});
    EXPECT_EQ(LocationOf({1.0, 2.0, 3.0}), Json(R"({"X":1,"Y":2,"Z":3})"));
    // The hook stays registered from 4.27; only the version and the function's definition change.
    // The same values must still come out, so the layout is taken from the version at each call
    // and not at hook time.
    SetEngineVersion(5, 3);
    Redefine();
    EXPECT_EQ(LocationOf({1.0, 2.0, 3.0}), Json(R"({"X":1,"Y":2,"Z":3})"));
    SetEngineVersion(4, 27);
    Redefine();
    EXPECT_EQ(LocationOf({-4.0, 5.0, -6.0}), Json(R"({"X":-4,"Y":5,"Z":-6})"));
}

class RunningFunction : public LocationTest
{
};

TEST_F(RunningFunction, FallsBackToTheFunctionBeforeTheCodePointer)
{
    HookUnder({5, 3});
    // In script mode the call still yields the full location.
    EXPECT_EQ(RunText({{L"AbsoluteLocation", Vector3{1.0, 2.0, 3.0}}}, CallMode::Script),
              DataWith(R"("AbsoluteLocation":{"X":1,"Y":2,"Z":3})"));
}

TEST_F(RunningFunction, NoneWithoutNativeFunctionAndWithoutStoredFunction)
{
    HookUnder({5, 3});
    // With no function at all, only the drop line is logged.
    EXPECT_EQ(RunText({{L"AbsoluteLocation", Vector3{}}}, CallMode::NoFunction), "dropped");
    EXPECT_EQ(Lines(), std::vector<LogLine>{DropLine()});

    // Building the call directly lets its stored script function be set to null before running;
    // the log is cleared after setup so only this run's lines are compared.
    RC::StandIn::Call call(world, world.NewPlayer(PlayerGuid), world.FindFunction(path),
                           {{L"AbsoluteLocation", Vector3{}}}, CallMode::Script);
    call.SetScriptFunction(nullptr);
    log.Clear();
    call.Run(path);
    EXPECT_EQ(Lines(), std::vector<LogLine>{DropLine()});
}
} // namespace
