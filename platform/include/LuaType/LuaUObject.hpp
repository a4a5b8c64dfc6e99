#pragma once

#include <LuaMadeSimple/LuaMadeSimple.hpp>

namespace RC::Unreal
{
class UObject;
}

namespace RC::LuaType
{
// The Lua form of an engine object: a full userdata that holds the object pointer,
// which may be null.
class RC_API UObject
{
public:
    static constexpr const char* MetatableName = "RC.LuaType.UObject";

    explicit UObject(Unreal::UObject* object) : Object(object) {}

    Unreal::UObject* get_remote_cpp_object() const { return Object; }

    // Pushes a new wrapper for object on the state's stack.
    static void construct(const LuaMadeSimple::Lua& lua, Unreal::UObject* object);
    // Reads the wrapper in slot index and removes the slot; anything else throws.
    static UObject read_from(const LuaMadeSimple::Lua& lua, int index);

private:
    Unreal::UObject* Object;
};
} // namespace RC::LuaType
