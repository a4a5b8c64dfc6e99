/*
 * Exercises the LuaMadeSimple wrapper on a real Lua state. It covers how registered C++ functions
 * report failures, take arguments and push results, how they keep NUL bytes in names, and how
 * StandIn UObject wrappers compare and print. The LuaState fixture owns a fresh state with the
 * standard libraries and a Lua wrapper over it, plus helpers to run chunks, read globals and push
 * objects. Each test registers a function, runs a chunk that calls it (usually under pcall), then
 * reads back the globals the chunk set. UnwindProbe and the Unwound counter show that C++ locals
 * of a failing function were destroyed before the error reached Lua.
 */
#include <LuaMadeSimple/LuaMadeSimple.hpp>
#include <LuaType/LuaUObject.hpp>
#include <StandIn/LuaObjects.hpp>
#include <StandIn/World.hpp>

#include <gtest/gtest.h>
#include <lua.hpp>

#include <stdexcept>
#include <string>

namespace
{
using RC::LuaMadeSimple::Lua;

// Counts destructor runs, to show that the C++ frames of a failing function were unwound.
int Unwound = 0;
struct UnwindProbe
{
    ~UnwindProbe() { ++Unwound; }
};

class LuaState : public testing::Test
{
protected:
    // State is declared before Wrapper, so it already holds the new state when Wrapper is built
    // from it.
    LuaState() : State(luaL_newstate()), Wrapper(State)
    {
        luaL_openlibs(State);
        // The counter is a global shared by every test, so each fixture starts it from zero.
        Unwound = 0;
    }
    ~LuaState() override { lua_close(State); }

    // Runs a chunk; returns its error message, or "" when it succeeded.
    std::string Run(const std::string& chunk)
    {
        // On failure luaL_dostring leaves the error message on top of the stack, which is read and
        // popped below.
        if (luaL_dostring(State, chunk.c_str()) == LUA_OK)
        {
            return "";
        }
        std::string message = lua_tostring(State, -1);
        // Popping returns the stack to empty, which the failing-function test checks with
        // lua_gettop.
        lua_pop(State, 1);
        return message;
    }

    std::string GlobalText(const char* name)
    {
        lua_getglobal(State, name);
        // The type is checked first because lua_tostring would also accept a number and convert it
        // in place on the stack.
        std::string text = lua_type(State, -1) == LUA_TSTRING ? lua_tostring(State, -1) : "<not a string>";
        lua_pop(State, 1);
        return text;
    }

    bool GlobalFlag(const char* name)
    {
        lua_getglobal(State, name);
        // Nil and false both read as false, so a global the chunk never set counts as false.
        const bool flag = lua_toboolean(State, -1) != 0;
        lua_pop(State, 1);
        return flag;
    }

    void SetObject(const char* name, RC::Unreal::UObject* object)
    {
        // PushObject is also given nullptr by the tests, which yields a wrapper around a null
        // object; lua_setglobal pops it.
        RC::StandIn::PushObject(State, object);
        lua_setglobal(State, name);
    }

    lua_State* State;
    Lua Wrapper;
};

struct FailureCase
{
    std::string label;
    // Registered under the name Fail; message is the text pcall should return as the error.
    Lua::Function function;
    std::string message;
};

void PrintTo(const FailureCase& failure, std::ostream* out)
{
    *out << failure.label;
}

class FailingFunction : public LuaState, public testing::WithParamInterface<FailureCase>
{
};

TEST_P(FailingFunction, RaisesALuaErrorWithItsTextAfterUnwindingTheCppFrames)
{
    Wrapper.register_function("Fail", GetParam().function);
    // pcall catches the raised error, so the chunk itself succeeds. The arguments 1 and 2 fill
    // slots 1 and 2 for the get_userdata cases.
    EXPECT_EQ(Run("ok, err = pcall(Fail, 1, 2)"), "");
    EXPECT_FALSE(GlobalFlag("ok"));
    EXPECT_EQ(GlobalText("err"), GetParam().message);
    // Each case builds exactly one probe, so one destructor run shows the frame was unwound before
    // control returned to Lua.
    EXPECT_EQ(Unwound, 1);
    EXPECT_EQ(lua_gettop(State), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Thrown, FailingFunction,
    testing::Values(FailureCase{"throw_error",
                                [](const Lua& lua) -> int {
                                    UnwindProbe probe;
                                    const std::string heap(100, 'x'); // must be freed too (LSan)
                                    // heap.size() / 100 is 100 / 100 = 1, giving the expected "1
                                    // parameters".
                                    lua.throw_error("Function 'F' cannot be called with " +
                                                    std::to_string(heap.size() / 100) + " parameters.");
                                },
                                "Function 'F' cannot be called with 1 parameters."},
                    FailureCase{"std::exception",
                                [](const Lua&) -> int {
                                    UnwindProbe probe;
                                    throw std::range_error("bad conversion");
                                },
                                "bad conversion"},
                    FailureCase{"anything else",
                                [](const Lua&) -> int {
                                    UnwindProbe probe;
                                    throw 42;
                                },
                                "unknown C++ exception"},
                    FailureCase{"get_userdata on a nil",
                                [](const Lua& lua) -> int {
                                    UnwindProbe probe;
                                    // Overwrites the first argument with nil so that get_userdata,
                                    // which reads slot 1 by default, finds nil there.
                                    lua_pushnil(lua.get_lua_state());
                                    lua_replace(lua.get_lua_state(), 1);
                                    lua.get_userdata<RC::LuaType::UObject>();
                                    return 0;
                                },
                                "bad argument #1 (UObject expected, got nil)"},
                    FailureCase{"get_userdata on a number",
                                [](const Lua& lua) -> int {
                                    UnwindProbe probe;
                                    lua.get_userdata<RC::LuaType::UObject>(2);
                                    return 0;
                                },
                                "bad argument #2 (UObject expected, got number)"},
                    FailureCase{"get_userdata past the arguments",
                                [](const Lua& lua) -> int {
                                    UnwindProbe probe;
                                    // Only two arguments were passed, so slot 3 is empty and the
                                    // message says "no value".
                                    lua.get_userdata<RC::LuaType::UObject>(3);
                                    return 0;
                                },
                                "bad argument #3 (UObject expected, got no value)"},
                    FailureCase{"get_string on a number",
                                [](const Lua& lua) -> int {
                                    UnwindProbe probe;
                                    // Slot 1 holds the number 1; the expected error shows
                                    // get_string refuses numbers instead of converting them the
                                    // way lua_tostring would.
                                    lua.get_string(1);
                                    return 0;
                                },
                                "bad argument #1 (string expected, got number)"}));

TEST_F(LuaState, GetUserdataRejectsOtherUserdataAndStrings)
{
    Wrapper.register_function("Take", [](const Lua& lua) -> int {
        lua.get_userdata<RC::LuaType::UObject>();
        return 0;
    });
    // io.stdout is a userdata of another type, so being a userdata is not enough to pass as a
    // UObject.
    EXPECT_EQ(Run("ok1, err1 = pcall(Take, io.stdout) ok2, err2 = pcall(Take, 'text')"), "");
    EXPECT_FALSE(GlobalFlag("ok1"));
    EXPECT_EQ(GlobalText("err1"), "bad argument #1 (UObject expected, got userdata)");
    EXPECT_FALSE(GlobalFlag("ok2"));
    EXPECT_EQ(GlobalText("err2"), "bad argument #1 (UObject expected, got string)");
}

TEST_F(LuaState, ArgumentsAreTakenFromSlotOneAndResultsPushed)
{
    RC::StandIn::World world;
    auto* object = world.NewObject(world.DefineClass(L"Thing", {}));
    SetObject("thing", object);
    SetObject("nothing", nullptr);

    // Static so that the lambda, which captures nothing, can record what it saw.
    static RC::Unreal::UObject* seen[2];
    Wrapper.register_function("Describe", [](const Lua& lua) -> int {
        const int before = lua.get_stack_size();
        // Each take without an index removes slot 1, so the second take sees nothing, which has
        // moved down into slot 1.
        seen[0] = lua.get_userdata<RC::LuaType::UObject>().get_remote_cpp_object();
        seen[1] = lua.get_userdata<RC::LuaType::UObject>().get_remote_cpp_object();
        // After two takes 'name' sits in slot 1 and two values remain, so with four arguments
        // before the text becomes "4:2:name".
        const std::string text(lua.get_string(1));
        lua.set_string(std::to_string(before) + ":" + std::to_string(lua.get_stack_size()) + ":" + text);
        lua.set_bool(true);
        // Both pushed values are returned, in push order, to text and flag.
        return 2;
    });
    EXPECT_EQ(Run("text, flag = Describe(thing, nothing, 'name', 'ignored')"), "");
    EXPECT_EQ(seen[0], object);
    EXPECT_EQ(seen[1], nullptr);
    EXPECT_EQ(GlobalText("text"), "4:2:name");
    EXPECT_TRUE(GlobalFlag("flag"));
}

struct PositionCase
{
    std::string label;
    Lua::Function function;
    std::string call;
    std::string message;
};

void PrintTo(const PositionCase& position, std::ostream* out)
{
    *out << position.label;
}

class ArgumentPosition : public LuaState, public testing::WithParamInterface<PositionCase>
{
};

TEST_P(ArgumentPosition, ErrorsNameTheArgumentEvenAfterSlotsWereTaken)
{
    Wrapper.register_function("Take", GetParam().function);
    // A wrapper around a null object still passes as a UObject argument, as the Describe test
    // shows, so only the later slots fail.
    SetObject("thing", nullptr);
    EXPECT_EQ(Run("ok, err = pcall(Take, " + GetParam().call + ")"), "");
    EXPECT_FALSE(GlobalFlag("ok"));
    EXPECT_EQ(GlobalText("err"), GetParam().message);
}

// With "thing, 5" the object is taken first, so slot 1 then holds the second argument and the
// error must say #2, not #1.
int TakeObjectThenString(const Lua& lua)
{
    lua.get_userdata<RC::LuaType::UObject>();
    lua.get_string(1);
    return 0;
}

int TakeTwoObjects(const Lua& lua)
{
    lua.get_userdata<RC::LuaType::UObject>();
    lua.get_userdata<RC::LuaType::UObject>();
    return 0;
}

// After two objects are taken from "thing, thing" nothing is left, and slot 1 stands for argument
// #3.
int TakeTwoObjectsThenString(const Lua& lua)
{
    TakeTwoObjects(lua);
    lua.get_string(1);
    return 0;
}

// Takes the second argument first: the first stays in slot 1, the third moves to slot 2.
int TakeSecondThenThird(const Lua& lua)
{
    lua.get_userdata<RC::LuaType::UObject>(2);
    lua.get_string(2);
    return 0;
}

INSTANTIATE_TEST_SUITE_P(
    Positions, ArgumentPosition,
    testing::Values(PositionCase{"string after an object", TakeObjectThenString, "thing, 5",
                                 "bad argument #2 (string expected, got number)"},
                    PositionCase{"second object", TakeTwoObjects, "thing, 'text'",
                                 "bad argument #2 (UObject expected, got string)"},
                    PositionCase{"string after two objects", TakeTwoObjectsThenString, "thing, thing",
                                 "bad argument #3 (string expected, got no value)"},
                    PositionCase{"a slot after one taken from the middle", TakeSecondThenThird, "1, thing, 3",
                                 "bad argument #3 (string expected, got number)"}));

TEST_F(LuaState, StringsAndFunctionNamesKeepTheirNulBytes)
{
    // The std::string length of 11 keeps the NUL and what follows it; a plain literal would end
    // the name at "Echo".
    Wrapper.register_function(std::string("Echo\0Length", 11), [](const Lua& lua) -> int {
        lua.set_string(std::to_string(lua.get_string(1).size()));
        return 1;
    });
    lua_pushglobaltable(State);
    lua_pushlstring(State, "Echo\0Length", 11);
    // lua_rawget with the full 11-byte key finds the registered function without going through a C
    // string.
    lua_rawget(State, -2);
    // Nine bytes with an inner NUL; the returned "9" shows get_string keeps the whole length.
    lua_pushlstring(State, "Net\0Cargo", 9);
    ASSERT_EQ(lua_pcall(State, 1, 1, 0), LUA_OK);
    EXPECT_STREQ(lua_tostring(State, -1), "9");
    lua_pop(State, 2);
    // lua_getglobal takes a C string, so this looks up just "Echo", which must not exist.
    lua_getglobal(State, "Echo");
    EXPECT_TRUE(lua_isnil(State, -1)) << "the name was cut at its NUL";
    lua_pop(State, 1);
}

TEST_F(LuaState, WrappersCompareByObjectAndPrintAsObjects)
{
    RC::StandIn::World world;
    auto* cls = world.DefineClass(L"Thing", {});
    auto* object = world.NewObject(cls);
    SetObject("a", object);
    SetObject("b", object);
    SetObject("c", world.NewObject(cls));
    // a and b are separate wrappers of one object yet compare equal, while c wraps a different
    // object.
    EXPECT_EQ(Run("same = a == b different = a ~= c text = tostring(a)"), "");
    EXPECT_TRUE(GlobalFlag("same"));
    EXPECT_TRUE(GlobalFlag("different"));
    // rfind from position 0 only matches at the start, making this a prefix test.
    EXPECT_EQ(GlobalText("text").rfind("UObject", 0), 0U);

    lua_getglobal(State, "c");
    EXPECT_NE(RC::StandIn::ToObject(State, -1), object);
    lua_pushinteger(State, 3);
    // A plain number is no wrapper, so ToObject throws Misuse instead of returning a pointer.
    EXPECT_THROW(RC::StandIn::ToObject(State, -1), RC::StandIn::Misuse);
    // Drops the wrapper and the number pushed above, leaving the stack empty for the fixture.
    lua_settop(State, 0);
}
} // namespace
