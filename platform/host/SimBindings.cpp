/*
 * Installs a global table Sim whose functions let a script define structs, classes and functions
 * in the simulated world. Through them a script can also create objects, read and write their
 * fields, call functions through the hooks, inspect or clear the captured log, force reallocations
 * to fail and sleep. Each entry is a closure over Dispatch with two upvalues: a userdata holding
 * the world and the log, and the entry's position in Bindings. Dispatch runs the C++ binding
 * through RunBinding, which turns exceptions into a message or a stop, and only afterwards raises
 * the Lua error.
 */
#include "SimBindings.hpp"

#include "LuaValues.hpp"
#include "ScriptRunner.hpp"
#include "StopSignal.hpp"

#include <StandIn/LuaObjects.hpp>
#include <StandIn/World.hpp>

#include <lua.hpp>

#include <array>
#include <exception>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <type_traits>

namespace Host
{
namespace
{
using RC::StandIn::Misuse;

// Holds references only, so it is trivially destructible and can live in a Lua userdata that has
// no finaliser.
struct SimContext
{
    RC::StandIn::World& world;
    RC::StandIn::CapturingDevice& log;
};

// Thrown by a binding to unwind the script for a stop signal.
struct StopUnwind
{
};

using Binding = int (*)(lua_State* L, SimContext& sim);

// How errors name the binding's argument at index.
std::string Argument(int index)
{
    return "argument #" + std::to_string(index);
}

std::wstring StringArgument(lua_State* L, int index)
{
    return ToWideString(L, index, Argument(index));
}

RC::Unreal::UObject* LiveObjectArgument(lua_State* L, int index)
{
    RC::Unreal::UObject* object = ToObject(L, index, Argument(index));
    if (object == nullptr)
    {
        throw Misuse(Argument(index) + ": the object is null");
    }
    return object;
}

std::string ClassNameOf(const RC::Unreal::UObject* object)
{
    return Quoted(object->GetClassPrivate()->GetNamePrivate().ToString());
}

const RC::Unreal::FProperty& ObjectField(const RC::Unreal::UObject* object, const std::wstring& name)
{
    const RC::Unreal::FProperty* field = object->GetClassPrivate()->FindPropertyInChain(name);
    if (field == nullptr)
    {
        throw Misuse("class " + ClassNameOf(object) + " has no field " + Quoted(name));
    }
    return *field;
}

RC::Unreal::UClass* ClassNamed(const SimContext& sim, std::wstring_view name)
{
    RC::Unreal::UClass* cls = sim.world.FindClass(name);
    if (cls == nullptr)
    {
        throw Misuse("unknown class " + Quoted(name));
    }
    return cls;
}

// {{fieldName, kind}, ...} in layout order.
RC::StandIn::FieldList FieldListArgument(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TTABLE)
    {
        throw Misuse(Argument(index) + ": expected an array of {fieldName, kind}");
    }
    RC::StandIn::FieldList fields;
    // lua_rawlen counts the sequence without metamethods. Entries 1..count are read in order, and
    // each must be a table whose first two items are UTF-8 strings.
    const auto count = static_cast<lua_Integer>(lua_rawlen(L, index));
    for (lua_Integer position = 1; position <= count; ++position)
    {
        const std::string where = Argument(index) + "[" + std::to_string(position) + "]";
        if (lua_rawgeti(L, index, position) != LUA_TTABLE)
        {
            throw Misuse(where + ": expected {fieldName, kind}");
        }
        // Both items are pushed before either is read, so the entry table sits at -3, the name at
        // -2 and the kind at -1. The pop of 3 then leaves the stack as it was.
        lua_rawgeti(L, -1, 1);
        lua_rawgeti(L, -2, 2);
        fields.push_back({ToWideString(L, -2, where + " field name"), ToWideString(L, -1, where + " kind")});
        lua_pop(L, 3);
    }
    return fields;
}

int Version(lua_State* L, SimContext&)
{
    lua_pushinteger(L, RC::Unreal::Version::Major);
    lua_pushinteger(L, RC::Unreal::Version::Minor);
    return 2;
}

int Struct(lua_State* L, SimContext& sim)
{
    sim.world.DefineStruct(StringArgument(L, 1), FieldListArgument(L, 2));
    return 0;
}

int Class(lua_State* L, SimContext& sim)
{
    const std::wstring name = StringArgument(L, 1);
    const RC::StandIn::FieldList fields = FieldListArgument(L, 2);
    // A nil or absent third argument defines a class with no superclass. Otherwise the superclass
    // must already be defined.
    RC::Unreal::UClass* super = lua_isnoneornil(L, 3) ? nullptr : ClassNamed(sim, StringArgument(L, 3));
    sim.world.DefineClass(name, fields, super);
    return 0;
}

int Func(lua_State* L, SimContext& sim)
{
    sim.world.DefineFunction(StringArgument(L, 1), FieldListArgument(L, 2));
    return 0;
}

int New(lua_State* L, SimContext& sim)
{
    const std::wstring className = StringArgument(L, 1);
    RC::Unreal::UClass* cls = ClassNamed(sim, className);
    // Field values are checked against the fields of cls and its chain, and errors are named after
    // the class. The third argument is the outer object, where nil means none.
    const auto values = ToFieldValues(L, 2, *cls, sim.world, RC::StandIn::WideToUtf8Lenient(className));
    RC::Unreal::UObject* outer = ToObject(L, 3, Argument(3));
    RC::StandIn::PushObject(L, sim.world.NewObject(cls, values, outer));
    return 1;
}

int Null(lua_State* L, SimContext&)
{
    RC::StandIn::PushObject(L, nullptr);
    return 1;
}

int Get(lua_State* L, SimContext& sim)
{
    RC::Unreal::UObject* object = LiveObjectArgument(L, 1);
    const std::wstring name = StringArgument(L, 2);
    ObjectField(object, name); // names the class when it has no such field
    PushValue(L, sim.world.Get(object, name));
    return 1;
}

int Set(lua_State* L, SimContext& sim)
{
    RC::Unreal::UObject* object = LiveObjectArgument(L, 1);
    const std::wstring name = StringArgument(L, 2);
    // The value is read in the form the field's property takes, so a mismatch is reported before
    // the world is changed.
    const auto value = ToValue(L, 3, ObjectField(object, name), sim.world, RC::StandIn::WideToUtf8Lenient(name));
    sim.world.Set(object, name, value);
    return 0;
}

int Array(lua_State* L, SimContext& sim)
{
    RC::Unreal::UObject* object = LiveObjectArgument(L, 1);
    const std::wstring name = StringArgument(L, 2);
    if (sim.world.KindOf(ObjectField(object, name)) != RC::StandIn::FieldKind::Array)
    {
        throw Misuse("field " + Quoted(name) + " of class " + ClassNameOf(object) + " is not an array");
    }
    std::optional<RC::Unreal::int32> capacity;
    // Absent or nil leaves the capacity empty. Otherwise it must be an integer from 0 to the
    // largest int32.
    if (!lua_isnoneornil(L, 3))
    {
        capacity = static_cast<RC::Unreal::int32>(
            ToInteger(L, 3, Argument(3), 0, std::numeric_limits<RC::Unreal::int32>::max(), "a capacity"));
    }
    const auto [count, max] = sim.world.ArrayInfo(object, name, capacity);
    lua_pushinteger(L, count);
    lua_pushinteger(L, max);
    return 2;
}

RC::StandIn::CallMode ModeArgument(lua_State* L, int index)
{
    if (lua_isnoneornil(L, index))
    {
        // A missing mode means native.
        return RC::StandIn::CallMode::Native;
    }
    static constexpr std::array<std::pair<std::string_view, RC::StandIn::CallMode>, 4> modes{{
        {"native", RC::StandIn::CallMode::Native},
        {"script", RC::StandIn::CallMode::Script},
        {"nofunction", RC::StandIn::CallMode::NoFunction},
        {"nolocals", RC::StandIn::CallMode::NoLocals},
    }};
    std::size_t length = 0;
    // A non-string becomes the empty text, which matches no mode and so reaches the error below as
    // ''.
    const char* bytes = lua_type(L, index) == LUA_TSTRING ? lua_tolstring(L, index, &length) : "";
    const std::string_view text(bytes, length);
    for (const auto& [name, mode] : modes)
    {
        if (name == text)
        {
            return mode;
        }
    }
    throw Misuse(Argument(index) + ": unknown call mode '" + std::string(text) +
                 "' (native, script, nofunction or nolocals)");
}

int Call(lua_State* L, SimContext& sim)
{
    // Unlike get, set and array, self may be nil here, which passes a null object to CallHooked.
    RC::Unreal::UObject* self = ToObject(L, 1, Argument(1));
    const std::wstring path = StringArgument(L, 2);
    const RC::Unreal::UFunction* function = sim.world.FindFunction(path);
    if (function == nullptr)
    {
        throw Misuse("unknown function " + Quoted(path));
    }
    const auto values = ToFieldValues(L, 3, *function, sim.world, RC::StandIn::WideToUtf8Lenient(path));
    const RC::StandIn::CallMode mode = ModeArgument(L, 4);
    lua_pushinteger(L, sim.world.CallHooked(self, path, values, mode));
    return 1;
}

int Log(lua_State* L, SimContext& sim)
{
    const auto lines = sim.log.Lines();
    // Each captured line becomes a table with level and text fields, stored at positions 1..n in
    // captured order.
    lua_createtable(L, static_cast<int>(lines.size()), 0);
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        lua_createtable(L, 0, 2);
        lua_pushinteger(L, lines[i].level);
        lua_setfield(L, -2, "level");
        const std::string text = RC::StandIn::WideToUtf8Lenient(lines[i].text);
        lua_pushlstring(L, text.data(), text.size());
        lua_setfield(L, -2, "text");
        lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
    }
    return 1;
}

int ClearLog(lua_State*, SimContext& sim)
{
    sim.log.Clear();
    return 0;
}

int FailRealloc(lua_State* L, SimContext&)
{
    RC::StandIn::FailNextReallocs(
        static_cast<int>(ToInteger(L, 1, Argument(1), 0, std::numeric_limits<int>::max(), "a count")));
    return 0;
}

int Sleep(lua_State* L, SimContext&)
{
    constexpr double longestSleep = 1e9;
    // A non-number becomes -1. The negated range test also rejects NaN, because every comparison
    // with NaN is false. So "abc" gives -1 and is rejected, and only 0 to 1e9 seconds pass.
    const double seconds = lua_type(L, 1) == LUA_TNUMBER ? static_cast<double>(lua_tonumber(L, 1)) : -1.0;
    if (!(seconds >= 0.0 && seconds <= longestSleep))
    {
        throw Misuse(Argument(1) + ": expected a number of seconds from 0 to 1e9");
    }
    // A stop during the sleep unwinds as StopUnwind, which Dispatch turns into the stop error so
    // that RunScript reports Stopped.
    if (!SleepUnlessStopped(std::chrono::duration<double>(seconds)))
    {
        throw StopUnwind{};
    }
    return 0;
}

struct NamedBinding
{
    const char* name;
    Binding binding;
};

// InstallSim gives each closure its position in this array as an upvalue and uses the name as its
// key in Sim, so the count in the type must match the entries.
constexpr std::array<NamedBinding, 14> Bindings{{
    {"version", Version},
    {"struct", Struct},
    {"class", Class},
    {"func", Func},
    {"new", New},
    {"null", Null},
    {"get", Get},
    {"set", Set},
    {"array", Array},
    {"call", Call},
    {"log", Log},
    {"clear_log", ClearLog},
    {"fail_realloc", FailRealloc},
    {"sleep", Sleep},
}};

enum class Outcome
{
    Returned,
    Failed,  // the message is on the stack
    Stopped,
};

// Runs the binding; a C++ exception becomes a message on the stack.
Outcome RunBinding(lua_State* L, const NamedBinding& named, SimContext& sim, int& results)
{
    try
    {
        results = named.binding(L, sim);
        return Outcome::Returned;
    }
    catch (const StopUnwind&)
    {
        // Nothing is pushed for a stop; Dispatch pushes the marker itself.
        return Outcome::Stopped;
    }
    catch (const std::exception& error)
    {
        // luaL_where at level 1 gives the script position that called the binding, such as
        // "demo.lua:12: ", which lua_concat joins with "Sim.get: ..." into one message.
        luaL_where(L, 1);
        lua_pushfstring(L, "Sim.%s: %s", named.name, error.what());
    }
    catch (...)
    {
        luaL_where(L, 1);
        lua_pushfstring(L, "Sim.%s: an exception that is no std::exception", named.name);
    }
    lua_concat(L, 2);
    return Outcome::Failed;
}

// Lua errors unwind by longjmp, so they are raised here, where no C++ object is alive.
int Dispatch(lua_State* L)
{
    // Upvalue 1 is the context userdata and upvalue 2 is the index into Bindings, both set by
    // InstallSim.
    auto* sim = static_cast<SimContext*>(lua_touserdata(L, lua_upvalueindex(1)));
    const auto& named = Bindings[static_cast<std::size_t>(lua_tointeger(L, lua_upvalueindex(2)))];
    int results = 0;
    switch (RunBinding(L, named, *sim, results))
    {
    case Outcome::Returned:
        return results;
    case Outcome::Stopped:
        PushStopError(L);
        break;
    case Outcome::Failed:
        break;
    }
    // By this point RunBinding has returned, so its try blocks and the binding's locals are
    // already destroyed when the error unwinds.
    return lua_error(L);
}

} // namespace

void InstallSim(lua_State* L, RC::StandIn::World& world, RC::StandIn::CapturingDevice& log)
{
    // Trivially destructible, so the state may simply drop it.
    static_assert(std::is_trivially_destructible_v<SimContext>);
    // The world and the log are held by reference, so both must outlive every call to a Sim
    // function.
    new (lua_newuserdatauv(L, sizeof(SimContext), 0)) SimContext{world, log};
    const int context = lua_gettop(L);

    lua_createtable(L, 0, static_cast<int>(Bindings.size()));
    for (std::size_t i = 0; i < Bindings.size(); ++i)
    {
        lua_pushvalue(L, context);
        lua_pushinteger(L, static_cast<lua_Integer>(i));
        lua_pushcclosure(L, Dispatch, 2);
        lua_setfield(L, -2, Bindings[i].name);
    }
    lua_setglobal(L, "Sim");
    // Pops the context userdata; from here only the closures' upvalues keep it alive.
    lua_pop(L, 1);
}
} // namespace Host
