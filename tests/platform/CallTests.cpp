#include "RawMemory.hpp"

#include <StandIn/Hooks.hpp>
#include <StandIn/World.hpp>
#include <Unreal/UObjectGlobals.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace RC::Unreal;
using RC::StandIn::Call;
using RC::StandIn::CallMode;
using RC::StandIn::Misuse;
using RC::StandIn::World;

// Hooks are matched by path, so the hook registered for the Other path below must not run when
// this path is called.
const std::wstring ActPath = L"/Script/Test.Actor:Act";

// Reads the pointer-sized slot just before the frame's Code pointer; in Script mode the tests
// expect the function to sit there. Callers check that Code is non-null first.
UFunction* StoredBeforeCode(FFrame& frame)
{
    return RawAt<UFunction*>(frame.Code(), -static_cast<int32>(sizeof(UFunction*)));
}

// Expected frame for one CallMode: whether CurrentNativeFunction names the function, whether Code
// follows a stored function pointer, and whether Locals holds the parameter block.
struct ModeCase
{
    CallMode mode;
    bool nativeFunction;
    bool scriptFunction;
    bool locals;
};

void PrintTo(const ModeCase& mode, std::ostream* out)
{
    // The array is indexed by the mode's numeric value, so it must list the names in the same
    // order as CallMode's enumerators.
    constexpr const char* names[] = {"Native", "Script", "NoFunction", "NoLocals"};
    *out << names[static_cast<int>(mode.mode)];
}

class CallFrame : public testing::TestWithParam<ModeCase>
{
};

TEST_P(CallFrame, ExposesTheFunctionAndParametersAsTheModeSays)
{
    const auto& param = GetParam();
    World world;
    auto* function = world.DefineFunction(ActPath, {{L"Flag", L"bool"}, {L"Count", L"int32"}, {L"Label", L"string"}});
    auto* self = world.NewObject(world.DefineClass(L"Actor", {}));
    // Flag is left out of the arguments, so its byte must read back as zero; Count and Label are
    // given values.
    Call call(world, self, function, {{L"Count", 42}, {L"Label", L"cargo"}}, param.mode);
    auto& frame = call.Frame();

    EXPECT_EQ(call.Context().Context, self);
    EXPECT_EQ(&call.Context().TheStack, &frame);
    EXPECT_EQ(frame.CurrentNativeFunction(), param.nativeFunction ? function : nullptr);
    if (param.scriptFunction)
    {
        ASSERT_NE(frame.Code(), nullptr);
        EXPECT_EQ(StoredBeforeCode(frame), function);
    }
    else
    {
        EXPECT_EQ(frame.Code(), nullptr);
    }
    if (param.locals)
    {
        ASSERT_NE(frame.Locals(), nullptr);
        EXPECT_EQ(frame.Locals(), call.Params());
        // Offsets come from the function's own properties, so these reads hold whatever layout the
        // world chose.
        EXPECT_EQ(RawAt<uint8>(frame.Locals(), function->GetPropertyByName(L"Flag")->GetOffset_Internal()), 0);
        EXPECT_EQ(RawAt<int32>(frame.Locals(), function->GetPropertyByName(L"Count")->GetOffset_Internal()), 42);
        const auto* label = RawAt<const wchar_t*>(frame.Locals(), function->GetPropertyByName(L"Label")->GetOffset_Internal());
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(std::wstring(label), L"cargo");
    }
    else
    {
        EXPECT_EQ(frame.Locals(), nullptr);
        EXPECT_EQ(call.Params(), nullptr);
    }
}

// Only Native and NoLocals set the native function, only Script stores a code pointer, and only
// NoLocals has no locals.
INSTANTIATE_TEST_SUITE_P(Modes, CallFrame,
                         testing::Values(ModeCase{CallMode::Native, true, false, true},
                                         ModeCase{CallMode::Script, false, true, true},
                                         ModeCase{CallMode::NoFunction, false, false, true},
                                         ModeCase{CallMode::NoLocals, true, false, false}));

TEST(CallFrame, ScriptFunctionCanBeReplacedOnlyInScriptMode)
{
    World world;
    auto* function = world.DefineFunction(ActPath, {});
    Call script(world, nullptr, function, {}, CallMode::Script);
    // Clearing the script function overwrites the slot before Code and leaves the native function
    // unset, as Script mode had it.
    script.SetScriptFunction(nullptr);
    EXPECT_EQ(StoredBeforeCode(script.Frame()), nullptr);
    EXPECT_EQ(script.Frame().CurrentNativeFunction(), nullptr);

    Call native(world, nullptr, function, {}, CallMode::Native);
    // Native mode stores no script function, so replacing one there is reported as misuse.
    EXPECT_THROW(native.SetScriptFunction(function), Misuse);
}

// Registers hooks that append to a shared trace; releases them whatever the test's outcome.
class HookRun : public testing::Test
{
protected:
    void TearDown() override
    {
        // Each hook is removed with the id pair its registration returned, after which the global
        // list of live hooks must be empty.
        for (const auto& [path, ids] : Registered)
        {
            UObjectGlobals::UnregisterHook(path, ids);
        }
        EXPECT_TRUE(RC::StandIn::LiveHooks().empty());
    }

    // Registers a pre callback and, when withPost is set, a post one; a default-constructed
    // HookCallback means no post callback. The callbacks capture this, so they must be
    // unregistered before the fixture is destroyed, which TearDown does.
    std::pair<int, int> Hook(const std::wstring& path, const std::string& name, bool withPost = true)
    {
        auto pre = [this, name](UnrealScriptFunctionCallableContext&, void*) { Trace.push_back(name + " pre"); };
        UObjectGlobals::HookCallback post;
        if (withPost)
        {
            post = [this, name](UnrealScriptFunctionCallableContext&, void*) { Trace.push_back(name + " post"); };
        }
        const auto ids = UObjectGlobals::RegisterHook(path, pre, post, nullptr);
        Registered.emplace_back(path, ids);
        return ids;
    }

    std::vector<std::string> Trace;
    std::vector<std::pair<std::wstring, std::pair<int, int>>> Registered;
};

TEST_F(HookRun, RunsFirstCallbacksInRegistrationOrderThenSecondOnes)
{
    World world;
    world.DefineFunction(ActPath, {});
    Hook(ActPath, "a");
    Hook(L"/Script/Test.Actor:Other", "other");
    Hook(ActPath, "b", false);
    Hook(ActPath, "c");

    // Five callbacks run: three pre and two post. b has no post callback, and the Other path's
    // hook does not match.
    EXPECT_EQ(world.CallHooked(nullptr, ActPath, {}), 5);
    EXPECT_EQ(Trace, (std::vector<std::string>{"a pre", "b pre", "c pre", "a post", "c post"}));
}

TEST_F(HookRun, UnregisteredHooksNoLongerRun)
{
    World world;
    world.DefineFunction(ActPath, {});
    const auto first = Hook(ActPath, "a");
    Hook(ActPath, "b");
    // Each registration returns its own id pair.
    EXPECT_NE(first, Registered.back().second);

    UObjectGlobals::UnregisterHook(ActPath, first);
    ASSERT_EQ(RC::StandIn::LiveHooks().size(), 1U);
    EXPECT_EQ(RC::StandIn::LiveHooks().front().ids, Registered.back().second);
    EXPECT_EQ(world.CallHooked(nullptr, ActPath, {}), 2);
    EXPECT_EQ(Trace, (std::vector<std::string>{"b pre", "b post"}));
}

TEST_F(HookRun, CallbacksSeeTheCallsContextAndParameters)
{
    World world;
    auto* function = world.DefineFunction(ActPath, {{L"Count", L"int32"}});
    auto* self = world.NewObject(world.DefineClass(L"Actor", {}));
    UObject* seenSelf = nullptr;
    int32 seenCount = 0;
    const auto ids = UObjectGlobals::RegisterHook(
        ActPath,
        [&](UnrealScriptFunctionCallableContext& context, void*) {
            seenSelf = context.Context;
            // Count is the only parameter, so it sits at offset 0 of the locals.
            seenCount = RawAt<int32>(context.TheStack.Locals(), 0);
        },
        {}, nullptr);
    // Recorded by hand because this registration does not go through Hook, and TearDown only
    // removes what is in Registered.
    Registered.emplace_back(ActPath, ids);

    Call call(world, self, function, {{L"Count", 9}});
    // One callback ran, because this hook has no post callback.
    EXPECT_EQ(call.Run(ActPath), 1);
    EXPECT_EQ(seenSelf, self);
    EXPECT_EQ(seenCount, 9);
}
} // namespace
