// A mod for testing the host itself: it records what the host hands it, hooks one function
// and reports, through Lua functions, what its hook callbacks saw.
#include <DynamicOutput/Output.hpp>
#include <LuaMadeSimple/LuaMadeSimple.hpp>
#include <LuaType/LuaUObject.hpp>
#include <Mod/CppUserModBase.hpp>
#include <Unreal/CoreTypes.hpp>
#include <Unreal/FFrame.hpp>
#include <Unreal/FProperty.hpp>
#include <Unreal/UObjectGlobals.hpp>

#include <lua.hpp>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace
{
using RC::LuaMadeSimple::Lua;
using namespace RC::Unreal;

// The path used both to register the hook and to unregister it.
const std::wstring ProbedPath = L"/Script/Probe.Probe:Touch";

// What BeforeTouch saw in the most recent call; replaced as a whole at the start of each call, so
// fields that call leaves unset keep their defaults.
struct Observation
{
    bool seen{false};
    UObject* self{nullptr};
    const char* via{nullptr}; // how the running function was found
    bool locals{false};
    std::optional<int32> value; // the int32 parameter "Value"
};
// The hook is registered with null custom data, so the callbacks report through these globals.
Observation LastCall;

struct StartupFacts
{
    // Names of the lifecycle steps joined by commas in the order they ran, e.g.
    // start_mod,on_unreal_init,on_lua_start.
    std::string order;
    bool distinctStates{false};
    bool librariesOpen{false};
    std::size_t hookStates{0};
};
StartupFacts Startup;

void Note(const char* step)
{
    Startup.order += Startup.order.empty() ? step : std::string(",") + step;
}

// Prefers the frame's current native function; otherwise reads a UFunction pointer from the bytes
// just before the frame's code position. Sets via to native or script, or to null when that
// pointer is null.
UFunction* RunningFunction(FFrame& frame, const char*& via)
{
    if (UFunction* function = frame.CurrentNativeFunction())
    {
        via = "native";
        return function;
    }
    // With no code there is nothing to read, and via keeps the value the caller gave it.
    if (frame.Code() == nullptr)
    {
        return nullptr;
    }
    UFunction* function = nullptr;
    // memcpy reads the pointer without needing the code bytes to be aligned for it.
    std::memcpy(&function, frame.Code() - sizeof function, sizeof function);
    via = function != nullptr ? "script" : nullptr;
    return function;
}

void BeforeTouch(UnrealScriptFunctionCallableContext& context, void*)
{
    LastCall = Observation{};
    LastCall.seen = true;
    LastCall.self = context.Context;
    FFrame& frame = context.TheStack;
    UFunction* function = RunningFunction(frame, LastCall.via);
    LastCall.locals = frame.Locals() != nullptr;
    // Value is read only when both the function and its locals are known; otherwise it stays empty
    // and the log line shows -1.
    if (function != nullptr && frame.Locals() != nullptr)
    {
        if (const FProperty* parameter = function->GetPropertyByName(L"Value"))
        {
            int32 value = 0;
            // Parameters sit in the frame's locals at the property's offset.
            std::memcpy(&value, frame.Locals() + parameter->GetOffset_Internal(), sizeof value);
            LastCall.value = value;
        }
    }
    RC::Output::send<RC::LogLevel::Verbose>(L"probe: Touch {}\n", LastCall.value.value_or(-1));
}

void AfterTouch(UnrealScriptFunctionCallableContext&, void*)
{
    RC::Output::send<RC::LogLevel::Warning>(L"probe: after Touch\n");
}

void SetBoolean(lua_State* L, const char* key, bool value)
{
    lua_pushboolean(L, value ? 1 : 0);
    lua_setfield(L, -2, key);
}

// The table always has seen and locals, and via, value, self and outer only when known, so a
// script sees nil for the others.
int LastCallToLua(const Lua& lua)
{
    lua_State* L = lua.get_lua_state();
    lua_createtable(L, 0, 6);
    SetBoolean(L, "seen", LastCall.seen);
    SetBoolean(L, "locals", LastCall.locals);
    if (LastCall.via != nullptr)
    {
        lua_pushstring(L, LastCall.via);
        lua_setfield(L, -2, "via");
    }
    if (LastCall.value)
    {
        lua_pushinteger(L, *LastCall.value);
        lua_setfield(L, -2, "value");
    }
    if (LastCall.self != nullptr)
    {
        RC::LuaType::UObject::construct(lua, LastCall.self);
        lua_setfield(L, -2, "self");
        if (UObject* outer = LastCall.self->GetOuterPrivate())
        {
            RC::LuaType::UObject::construct(lua, outer);
            lua_setfield(L, -2, "outer");
        }
    }
    return 1;
}

int StartupToLua(const Lua& lua)
{
    lua_State* L = lua.get_lua_state();
    lua_createtable(L, 0, 4);
    lua_pushlstring(L, Startup.order.data(), Startup.order.size());
    lua_setfield(L, -2, "order");
    SetBoolean(L, "distinctStates", Startup.distinctStates);
    SetBoolean(L, "librariesOpen", Startup.librariesOpen);
    lua_pushinteger(L, static_cast<lua_Integer>(Startup.hookStates));
    lua_setfield(L, -2, "hookStates");
    return 1;
}

// Whether the engine's allocator can grow a block right now.
int ReallocWorksToLua(const Lua& lua)
{
    // Asks to grow an 8-byte block to 16, then frees whichever pointer still owns memory: the
    // grown block, or the original if growing failed.
    void* block = FMemory::Malloc(8, 8);
    void* grown = FMemory::Realloc(block, 16, 8);
    lua.set_bool(grown != nullptr);
    FMemory::Free(grown != nullptr ? grown : block);
    return 1;
}

bool HasStandardLibraries(const Lua& lua)
{
    lua_State* L = lua.get_lua_state();
    const bool open = lua_getglobal(L, "string") == LUA_TTABLE && lua_getglobal(L, "os") == LUA_TTABLE;
    lua_pop(L, 2);
    return open;
}

class ProbeMod final : public RC::CppUserModBase
{
public:
    ProbeMod()
    {
        ModName = L"Probe";
        Note("start_mod");
    }

    ~ProbeMod() override
    {
        // Unregisters only after on_unreal_init has run, using the ids it returned.
        if (Registered)
        {
            UObjectGlobals::UnregisterHook(ProbedPath, Ids);
        }
        RC::Output::send<RC::LogLevel::Verbose>(L"probe: uninstalled\n");
    }

    void on_unreal_init() override
    {
        Note("on_unreal_init");
        Ids = UObjectGlobals::RegisterHook(ProbedPath, BeforeTouch, AfterTouch, nullptr);
        Registered = true;
    }

    using RC::CppUserModBase::on_lua_start;
    // Records whether the three states are distinct and all have the string and os libraries, then
    // registers the probe functions on the first state only.
    void on_lua_start(Lua& lua, Lua& mainLua, Lua& asyncLua, std::vector<Lua*>& hookLuas) override
    {
        Note("on_lua_start");
        Startup.distinctStates = lua.get_lua_state() != mainLua.get_lua_state() &&
                                 mainLua.get_lua_state() != asyncLua.get_lua_state() &&
                                 lua.get_lua_state() != asyncLua.get_lua_state();
        Startup.librariesOpen = HasStandardLibraries(lua) && HasStandardLibraries(mainLua) &&
                                HasStandardLibraries(asyncLua);
        Startup.hookStates = hookLuas.size();
        lua.register_function("ProbeLastCall", LastCallToLua);
        lua.register_function("ProbeStartup", StartupToLua);
        lua.register_function("ProbeReallocWorks", ReallocWorksToLua);
    }

private:
    std::pair<int, int> Ids{};
    bool Registered{false};
};
} // namespace

extern "C"
{
__attribute__((visibility("default"))) RC::CppUserModBase* start_mod()
{
    return new ProbeMod();
}

__attribute__((visibility("default"))) void uninstall_mod(RC::CppUserModBase* mod)
{
    delete mod;
}
}
