/*
 * Builds one engine function call from a function and named values, then runs it through the hook
 * registry. The constructor first checks every name against the function's own parameters. It then
 * fills a zeroed, 16-byte-aligned parameter block, unless the mode is NoLocals, and points the
 * frame at it. The mode decides where the frame reports the function. The destructor releases each
 * parameter's value before freeing the block.
 */
#include "MisuseText.hpp"

#include <StandIn/Hooks.hpp>
#include <StandIn/World.hpp>

#include <algorithm>
#include <cstring>
#include <new>

namespace RC::StandIn
{
namespace
{
using namespace Unreal;

constexpr std::align_val_t BlockAlignment{16};
constexpr std::size_t FunctionSlot = sizeof(UFunction*);

// Runs in the member initializer list, so a null function throws before any other member uses it.
UFunction* Checked(UFunction* function)
{
    if (function == nullptr)
    {
        throw Misuse("a call needs a function");
    }
    return function;
}

void FreeParamBlock(const World& world, const UFunction& function, uint8* block)
{
    for (const auto& parameter : function.GetChildProperties())
    {
        world.ReleaseValue(*parameter, block + parameter->GetOffset_Internal());
    }
    ::operator delete(block, BlockAlignment);
}
} // namespace

Call::Call(World& world, UObject* self, UFunction* function, const StructValue& params, CallMode mode)
    : Owner(world), Function(Checked(function)), TheContext{self, TheFrame}
{
    // Names are resolved before any allocation, so a bad name throws with nothing to free. In
    // NoLocals mode the names are still checked, but no value is written.
    std::vector<const FProperty*> parameters;
    for (const auto& [name, value] : params)
    {
        const auto* parameter = Function->FindOwnProperty(name);
        if (parameter == nullptr)
        {
            throw Misuse(Detail::MisuseText(L"function '", Function->GetNamePrivate().ToString(),
                                            L"' has no parameter '", name, L"'"));
        }
        parameters.push_back(parameter);
    }
    if (mode != CallMode::NoLocals)
    {
        // A function without parameters still gets a real block: a size of 0 becomes 1 byte.
        const auto size = static_cast<std::size_t>(std::max(Function->GetParmsSize(), 1));
        ParamBlock = static_cast<uint8*>(::operator new(size, BlockAlignment));
        // Zeroing matters because FreeParamBlock releases every parameter, including the ones a
        // failed write never reached.
        std::memset(ParamBlock, 0, size);
        for (std::size_t i = 0; i < parameters.size(); ++i)
        {
            try
            {
                // Index i of parameters matches index i of params, because both were filled in the
                // same order.
                Owner.WriteValue(*parameters[i], ParamBlock + parameters[i]->GetOffset_Internal(), params[i].second);
            }
            catch (...)
            {
                // The destructor does not run for a constructor that throws.
                FreeParamBlock(Owner, *Function, ParamBlock);
                throw;
            }
        }
    }
    TheFrame.Locals() = ParamBlock;
    switch (mode)
    {
    case CallMode::Native:
    case CallMode::NoLocals: TheFrame.CurrentNativeFunction() = Function; break;
    case CallMode::Script:
        // Holds two pointer-sized slots. The function goes in the first, and the code pointer
        // starts at the second.
        CodeBuffer = std::make_unique<uint8[]>(2 * FunctionSlot);
        SetScriptFunction(Function);
        TheFrame.Code() = CodeBuffer.get() + FunctionSlot;
        break;
    case CallMode::NoFunction: break;
    }
}

Call::~Call()
{
    if (ParamBlock != nullptr)
    {
        FreeParamBlock(Owner, *Function, ParamBlock);
    }
}

// Can be called again later to change the function that a script-mode call reports.
void Call::SetScriptFunction(UFunction* function)
{
    if (CodeBuffer == nullptr)
    {
        throw Misuse("only a call in script mode keeps its function before the code pointer");
    }
    std::memcpy(CodeBuffer.get(), &function, FunctionSlot);
}

int Call::Run(const std::wstring& path)
{
    return RunHookedCall(path, TheContext);
}
} // namespace RC::StandIn
