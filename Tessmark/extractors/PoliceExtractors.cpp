/*
 * Copies one parameter of a hooked police call into the event's JSON data, logging a start line
 * and then the value it read. Each public extractor is a compile-time PoliceParameter table fed to
 * one shared helper. The helper looks the parameter up on the executing function by plain lookup,
 * taking the kind from the field's EngineValue.
 */
#include <extractors/Extractors.hpp>
#include <extractors/GameValueReaders.hpp>
#include <extractors/HookedParameter.hpp>

#include <DynamicOutput/Output.hpp>

#include <cstdint>

using namespace RC::Unreal;

namespace
{
// One police call: the parameter it copies and the lines it logs.
struct PoliceParameter
{
    NamedField field;
    const wchar_t* startLine;
    const wchar_t* noFunctionLine;
    const wchar_t* notFoundLine;
    const wchar_t* nullValueLine;
    // A format line whose one placeholder receives LoggedValue's number.
    const wchar_t* valueLine;
};

// The value as the value line shows it: the int32 signed, a flag's byte as 0 to 255.
int LoggedValue(EngineValue kind, const void* address)
{
    // Any kind but Int32 reads a single byte: an int32 of -5 logs -5, and a flag byte of 1 logs 1.
    return kind == EngineValue::Int32 ? ReadAt<std::int32_t>(address) : ReadAt<std::uint8_t>(address);
}

bool ExtractPoliceParameter(UnrealScriptFunctionCallableContext& context, boost::json::object& data,
                            const PoliceParameter& parameter)
{
    RC::Output::send<RC::LogLevel::Verbose>(parameter.startLine);
    const NamedField& field = parameter.field;
    // Only the noFunction, notFound and noBlock lines are set, so finding the parameter and the
    // block logs nothing.
    const auto found = FindHookedParameter(context.TheStack, {.name = field.name,
                                                              .kind = KindOf(field.kind),
                                                              .noFunction = {parameter.noFunctionLine},
                                                              .notFound = {parameter.notFoundLine},
                                                              .noBlock = {parameter.nullValueLine}});
    if (!found)
    {
        return false;
    }
    // Not null here, since FindHookedParameter returns a value only after finding the parameter
    // block.
    const uint8* value = found->value;
    RC::Output::send<RC::LogLevel::Verbose>(parameter.valueLine, LoggedValue(field.kind, value));
    AddFieldIfPresent(data, field, value);
    return true;
}
} // namespace

bool ExtractArrivedAtPolicePatrolPoint(UnrealScriptFunctionCallableContext& context, boost::json::object& data)
{
    // Static and constexpr, so the table is built once at compile time rather than on each call.
    static constexpr PoliceParameter parameter{
        {L"PatrolPointId", "PatrolPointId", EngineValue::Int32},
        L"ServerArrivedAtPolicePatrolPoint: starting extraction\n",
        L"ServerArrivedAtPolicePatrolPoint: FunctionBeingExecuted is null\n",
        L"ServerArrivedAtPolicePatrolPoint: PatrolPointId property not found\n",
        L"ServerArrivedAtPolicePatrolPoint: PatrolPointId value ptr is null\n",
        L"ServerArrivedAtPolicePatrolPoint: PatrolPointId={}\n",
    };
    return ExtractPoliceParameter(context, data, parameter);
}

bool ExtractSelectPolicePullOverPenaltyResponse(UnrealScriptFunctionCallableContext& context,
                                                boost::json::object& data)
{
    static constexpr PoliceParameter parameter{
        {L"bWarningOnly", "bWarningOnly", EngineValue::Bool},
        L"ServerSelectPolicePullOverPenaltyResponse: starting extraction\n",
        L"ServerSelectPolicePullOverPenaltyResponse: FunctionBeingExecuted is null\n",
        L"ServerSelectPolicePullOverPenaltyResponse: bWarningOnly property not found\n",
        L"ServerSelectPolicePullOverPenaltyResponse: bWarningOnly value ptr is null\n",
        L"ServerSelectPolicePullOverPenaltyResponse: bWarningOnly={}\n",
    };
    // Same path as the patrol point, with a flag read as a bool.
    return ExtractPoliceParameter(context, data, parameter);
}
