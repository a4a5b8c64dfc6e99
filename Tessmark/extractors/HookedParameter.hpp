#pragma once

// The opening every extractor shares: the frame, the function being executed, one of its
// parameters and that parameter's value in the parameter block. Each extractor says how it
// finds the function and the parameter and which steps it reports; the reader logs those
// lines and nothing else.

#include <extractors/PropertyKinds.hpp>

#include <DynamicOutput/Output.hpp>
#include <Unreal/FFrame.hpp>
#include <Unreal/FProperty.hpp>
#include <Unreal/UObject.hpp>

#include <optional>

// A line an extractor logs at one step; without text the step is silent.
struct StepLine
{
    const wchar_t* text{nullptr};
    RC::LogLevel::LogLevel level{RC::LogLevel::Warning};
};
void Send(const StepLine& line);

// Progress lines go at level 2.
constexpr StepLine Progress(const wchar_t* text)
{
    return {text, RC::LogLevel::Verbose};
}

enum class FunctionLookup
{
    NativeOrCode, // the native function, else the one before the code pointer's target
    NativeOnly,   // the native function alone
};

enum class ParameterLookup
{
    Plain,   // GetPropertyByName on the function
    InChain, // GetPropertyByNameInChain on the function
};

// How an extractor reaches its parameter and what it logs on the way. A parameter of another
// kind is reported as not found.
struct ParameterSteps
{
    const wchar_t* name;
    PropertyKind kind;
    ParameterLookup lookup{ParameterLookup::Plain};
    FunctionLookup function{FunctionLookup::NativeOrCode};
    StepLine noFunction{};
    StepLine notFound{};
    StepLine found{};      // once the parameter is found
    StepLine noBlock{};    // the frame has no parameter block
    StepLine blockFound{}; // once the parameter block is there
};

// A parameter of the running call and the address of its value.
struct HookedParameter
{
    const RC::Unreal::UFunction& function;
    const RC::Unreal::FProperty& property;
    const RC::Unreal::uint8* value;
};

// Nothing, after the step's line, when the function, the parameter or the parameter block is missing.
std::optional<HookedParameter> FindHookedParameter(RC::Unreal::FFrame& frame, const ParameterSteps& steps);

// The object an object parameter refers to; null, after nullObject, when the pointer is null.
RC::Unreal::UObject* ParameterObject(const HookedParameter& parameter, const StepLine& nullObject = {});

// The value of a parameter that the call may lack (plain lookup); null when the function has no
// such parameter of that kind or the frame has no parameter block. Logs nothing.
const RC::Unreal::uint8* OptionalParameterValue(RC::Unreal::FFrame& frame, const RC::Unreal::UFunction& function,
                                                const wchar_t* name, PropertyKind kind);
