/*
 * Tests the extractors of the police patrol point and pull-over response hooks, each of which
 * reads one named parameter. The first fixture places that parameter after an unrelated int64 and
 * checks each failure path. Every path logs "starting extraction" first, then a level-3 line and
 * the drop line. A second table feeds values to each hook and checks the logged number against the
 * stored JSON value.
 */
#include <extractors/Extractors.hpp>

#include <ExtractorWorld.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <ostream>
#include <string>
#include <vector>

namespace
{
using RC::StandIn::CallMode;
using RC::StandIn::LogLine;
using RC::StandIn::Value;
using RC::Unreal::int64;

struct PoliceHook
{
    const char* name;
    EventExtractor extractor;
    // Wide name used as the call argument, the JSON key and the log label.
    const wchar_t* parameter;
};

std::ostream& operator<<(std::ostream& out, const PoliceHook& hook)
{
    return out << hook.name;
}

const PoliceHook PoliceHooks[] = {
    {"ServerArrivedAtPolicePatrolPoint", ExtractArrivedAtPolicePatrolPoint, L"PatrolPointId"},
    {"ServerSelectPolicePullOverPenaltyResponse", ExtractSelectPolicePullOverPenaltyResponse, L"bWarningOnly"},
};

class Police : public ExtractorTest, public testing::WithParamInterface<PoliceHook>
{
protected:
    void SetUp() override
    {
        ExtractorTest::SetUp();
        // The parameter is not the first, so that its offset counts.
        Hook(GetParam().name, Joined({{L"Unrelated", L"int64"}}, HalvernParams(GetParam().name)), GetParam().extractor);
    }

    // Prefixes the text with the event name and ends it with a newline, as the extractor logs it.
    LogLine Line(int level, const std::wstring& text) const { return {level, WideEvent() + L": " + text + L"\n"}; }
    LogLine Start() const { return Line(2, L"starting extraction"); }
};

TEST_P(Police, NoFunctionIsReported)
{
    EXPECT_EQ(RunText({{GetParam().parameter, int64{1}}}, CallMode::NoFunction), "dropped");
    // The start line comes before the failure, so logging begins before the function is checked.
    EXPECT_EQ(Lines(), (std::vector<LogLine>{Start(), Line(3, L"FunctionBeingExecuted is null"), DropLine()}));
}

TEST_P(Police, MissingParameterIsReported)
{
    Redefine({{L"Unrelated", L"int64"}});
    EXPECT_EQ(RunText({}), "dropped");
    EXPECT_EQ(Lines(), (std::vector<LogLine>{Start(), Line(3, std::wstring(GetParam().parameter) + L" property not found"),
                                             DropLine()}));
}

TEST_P(Police, NoParameterBlockIsReported)
{
    EXPECT_EQ(RunText({{GetParam().parameter, int64{1}}}, CallMode::NoLocals), "dropped");
    EXPECT_EQ(Lines(), (std::vector<LogLine>{Start(), Line(3, std::wstring(GetParam().parameter) + L" value ptr is null"),
                                             DropLine()}));
}

TEST_P(Police, FindsTheFunctionBeforeTheCodePointer)
{
    // Script mode finds the function, so the event is kept.
    EXPECT_TRUE(Run({{GetParam().parameter, int64{1}}}, CallMode::Script));
}

INSTANTIATE_TEST_SUITE_P(PoliceHooks, Police, testing::ValuesIn(PoliceHooks), CaseName());

struct PoliceValue
{
    const char* name;
    PoliceHook hook;
    Value argument;
    const wchar_t* logged;
    const char* stored;
};

std::ostream& operator<<(std::ostream& out, const PoliceValue& c)
{
    return out << c.name;
}

class PoliceValues : public ExtractorTest, public testing::WithParamInterface<PoliceValue>
{
};

TEST_P(PoliceValues, LogsTheNumberAndStoresTheValue)
{
    const PoliceHook& hook = GetParam().hook;
    // Hooked with the two-argument form, without the leading unrelated parameter.
    Hook(hook.name, hook.extractor);
    const auto data = Run({{hook.parameter, GetParam().argument}});
    ASSERT_TRUE(data);
    // Widens or narrows character by character, which keeps these ASCII names intact.
    const std::string key(hook.parameter, hook.parameter + std::wcslen(hook.parameter));
    EXPECT_EQ(boost::json::serialize(*data),
              DataWith("\"" + key + "\":" + GetParam().stored));
    const std::wstring name(hook.name, hook.name + std::strlen(hook.name));
    EXPECT_EQ(Lines(), (std::vector<LogLine>{{2, name + L": starting extraction\n"},
                                             {2, name + L": " + hook.parameter + L"=" + GetParam().logged + L"\n"}}));
}

// The log shows the raw number while the boolean is stored as JSON: a byte of 200 is logged as 200
// and stored as true, and true and false are logged as 1 and 0.
INSTANTIATE_TEST_SUITE_P(Values, PoliceValues,
                         testing::Values(PoliceValue{"PatrolPoint7", PoliceHooks[0], 7, L"7", "7"},
                                         PoliceValue{"PatrolPointMinus1", PoliceHooks[0], -1, L"-1", "-1"},
                                         PoliceValue{"Warning", PoliceHooks[1], true, L"1", "true"},
                                         PoliceValue{"NoWarning", PoliceHooks[1], false, L"0", "false"},
                                         PoliceValue{"WarningByte200", PoliceHooks[1], int64{200}, L"200", "true"}),
                         CaseName());
} // namespace
