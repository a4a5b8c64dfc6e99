#pragma once

#include <PlatformApi.hpp>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

struct lua_State;

namespace RC::LuaMadeSimple
{
// Raised by throw_error; the trampoline that runs registered functions turns it into a
// Lua error once the C++ frames are gone. Deliberately not a std::exception.
class RC_API LuaError
{
public:
    explicit LuaError(std::string message) : Message(std::move(message)) {}
    const std::string& message() const { return Message; }

private:
    std::string Message;
};

// One Lua state as the loader hands it to mods.
class RC_API Lua
{
public:
    using Function = int (*)(const Lua&);

    explicit Lua(lua_State* state) : State(state) {}

    lua_State* get_lua_state() const { return State; }

    // Scripts of this state can call function by name; it returns how many values it pushed.
    void register_function(const std::string& name, Function function) const;

    int get_stack_size() const;

    // Reads the wrapper in slot index (it must be a userdata of T's kind, else this throws)
    // and removes the slot, so the next argument moves down.
    template <typename T>
    T get_userdata(int index = 1) const
    {
        const int position = argument_position(index);
        T value = T::read_from(*this, index);
        RemovedPositions.insert(std::ranges::upper_bound(RemovedPositions, position), position);
        return value;
    }

    // The position in the call's arguments of what slot index holds now, counting the slots that
    // get_userdata removed before it; errors name this position. Slots counted from the top stay as given.
    int argument_position(int index) const;

    std::string_view get_string(int index = 1) const;
    void set_string(std::string_view text) const;
    void set_bool(bool value) const;

    [[noreturn]] void throw_error(const std::string& message) const;

private:
    lua_State* State;
    mutable std::vector<int> RemovedPositions; // ascending
};
} // namespace RC::LuaMadeSimple
