/*
 * Finds one parameter of the running script call and the address of its value by checking, in
 * order, the function, a parameter of the wanted kind and the frame's parameter block. The
 * caller's ParameterSteps picks both lookups and the line Send logs at each step. The first failed
 * check ends the search with no value.
 */
#include <extractors/GameValueReaders.hpp>
#include <extractors/HookedParameter.hpp>

using namespace RC::Unreal;

void Send(const StepLine& line)
{
    // A StepLine with no text, such as a default one, logs nothing.
    if (line.text == nullptr)
    {
        return;
    }
    // The loader's send takes its level at compile time.
    if (line.level == RC::LogLevel::Verbose)
    {
        RC::Output::send<RC::LogLevel::Verbose>(line.text);
    }
    else
    {
        RC::Output::send<RC::LogLevel::Warning>(line.text);
    }
}

std::optional<HookedParameter> FindHookedParameter(FFrame& frame, const ParameterSteps& steps)
{
    const UFunction* function =
        steps.function == FunctionLookup::NativeOnly ? frame.CurrentNativeFunction() : GetFunctionBeingExecuted(frame);
    if (function == nullptr)
    {
        Send(steps.noFunction);
        return std::nullopt;
    }
    const FProperty* property = steps.lookup == ParameterLookup::Plain ? FindParameter(*function, steps.name)
                                                                       : FindParameterInChain(*function, steps.name);
    // HasKind is false for a null property, so a missing parameter and one of another kind both
    // give the notFound line.
    if (!HasKind(property, steps.kind))
    {
        Send(steps.notFound);
        return std::nullopt;
    }
    Send(steps.found);
    const uint8* value = GetParameterValuePtr(frame, *property);
    if (value == nullptr)
    {
        Send(steps.noBlock);
        return std::nullopt;
    }
    Send(steps.blockFound);
    return HookedParameter{*function, *property, value};
}

const uint8* OptionalParameterValue(FFrame& frame, const UFunction& function, const wchar_t* name, PropertyKind kind)
{
    const FProperty* property = FindParameter(function, name);
    return HasKind(property, kind) ? GetParameterValuePtr(frame, *property) : nullptr;
}

UObject* ParameterObject(const HookedParameter& parameter, const StepLine& nullObject)
{
    UObject* object = ReadAt<UObject*>(parameter.value);
    if (object == nullptr)
    {
        Send(nullObject);
    }
    return object;
}
