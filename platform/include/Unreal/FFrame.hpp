#pragma once

#include <Unreal/UObject.hpp>

namespace RC::Unreal
{
// The running call: its function, its script code pointer (the 8 bytes before its target
// hold the function when the call runs in script) and its parameter block.
class RC_API FFrame
{
public:
    UFunction*& CurrentNativeFunction() { return NativeFunction; }
    uint8*& Code() { return CodePointer; }
    uint8*& Locals() { return LocalsPointer; }

private:
    UFunction* NativeFunction{nullptr};
    uint8* CodePointer{nullptr};
    uint8* LocalsPointer{nullptr};
};

// What a hook callback receives for one call.
struct UnrealScriptFunctionCallableContext
{
    UObject* Context;
    FFrame& TheStack;
    void* Result{nullptr};
};
} // namespace RC::Unreal
