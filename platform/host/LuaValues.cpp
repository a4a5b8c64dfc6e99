#include "LuaValues.hpp"

#include <StandIn/LuaObjects.hpp>
#include <StandIn/Utf8Text.hpp>
#include <Unreal/FProperty.hpp>

#include <lua.hpp>

#include <charconv>
#include <cstdio>
#include <limits>

namespace Host
{
namespace
{
using RC::StandIn::FieldKind;
using RC::StandIn::Misuse;
using RC::StandIn::Value;
using RC::StandIn::World;
using RC::Unreal::FProperty;
using RC::Unreal::int64;

// Nested values take stack slots per level; lua_checkstack fails softly where luaL_checkstack
// would raise a Lua error across C++ frames.
void EnsureStack(lua_State* L, const std::string& where)
{
    // Each nesting level asks for four more free slots. lua_checkstack returns 0 instead of
    // raising when the stack cannot grow.
    constexpr int slotsPerLevel = 4;
    if (lua_checkstack(L, slotsPerLevel) == 0)
    {
        throw Misuse(where + ": nested too deeply");
    }
}

// Never returns. The message names the expected form and the Lua type actually found, e.g. "where:
// expected a number, got string".
[[noreturn]] void WrongForm(lua_State* L, int index, const std::string& where, const std::string& expected)
{
    throw Misuse(where + ": expected " + expected + ", got " + luaL_typename(L, index));
}

// Only a value whose Lua type is number passes; a numeric string like "3" is refused rather than
// coerced.
double ToNumber(lua_State* L, int index, const std::string& where)
{
    if (lua_type(L, index) != LUA_TNUMBER)
    {
        WrongForm(L, index, where, "a number");
    }
    return static_cast<double>(lua_tonumber(L, index));
}

// Calls visit(position) for 1..n of the sequence at index, rejecting tables with other keys.
template <typename Visit>
void ForEachElement(lua_State* L, int index, const std::string& where, Visit&& visit)
{
    // Measures the length with lua_rawlen, then walks every key before visiting anything. A table
    // such as {1, 2, x=3}, one with key 0, or one with keys beyond the length is therefore refused
    // before any element is converted. A float key like 2.0 counts as the integer 2.
    const auto count = static_cast<lua_Integer>(lua_rawlen(L, index));
    lua_pushnil(L);
    while (lua_next(L, index) != 0)
    {
        int isInteger = 0;
        const lua_Integer key = lua_type(L, -2) == LUA_TNUMBER ? lua_tointegerx(L, -2, &isInteger) : 0;
        // Pops only the value, leaving the key for lua_next to continue from.
        lua_pop(L, 1);
        if (isInteger == 0 || key < 1 || key > count)
        {
            throw Misuse(where + ": expected an array, found a non-sequence key");
        }
    }
    // Each element is pushed onto the stack top for visit, which reads it at -1, and is popped
    // afterwards, so the stack is balanced between elements.
    for (lua_Integer position = 1; position <= count; ++position)
    {
        lua_rawgeti(L, index, position);
        visit(position);
        lua_pop(L, 1);
    }
}

// A Lua string must be valid UTF-8. A table of integers 0..0xFFFF gives the units directly, which
// is how ill-formed UTF-16 can be written; for example, {0xD800} gives one lone surrogate unit.
std::wstring ToUnits(lua_State* L, int index, const std::string& where)
{
    if (lua_type(L, index) == LUA_TSTRING)
    {
        return ToWideString(L, index, where);
    }
    if (lua_type(L, index) != LUA_TTABLE)
    {
        WrongForm(L, index, where, "a string or an array of UTF-16 units");
    }
    std::wstring units;
    ForEachElement(L, index, where, [&](lua_Integer position) {
        const auto unit = ToInteger(L, -1, where + "[" + std::to_string(position) + "]", 0, 0xFFFF, "a UTF-16 unit");
        units.push_back(static_cast<wchar_t>(unit));
    });
    return units;
}

// Parses one 8-digit slice in base 16; any character that is not a hexadecimal digit stops the
// parse short of the slice's end and throws.
RC::Unreal::uint32 HexWord(std::string_view digits, const std::string& where)
{
    RC::Unreal::uint32 word = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), word, 16);
    if (error != std::errc{} || end != digits.data() + digits.size())
    {
        throw Misuse(where + ": a GUID is 32 hexadecimal digits");
    }
    return word;
}

// Accepts either 32 hexadecimal digits or a table of exactly four integers, each 0..0xFFFFFFFF.
// The digits are split into consecutive 8-digit words A, B, C, D; for example, digits 9 to 16
// become B.
RC::Unreal::FGuid ToGuid(lua_State* L, int index, const std::string& where)
{
    // Held as int64 so that it can serve as ToInteger's upper bound.
    constexpr int64 maxWord = std::numeric_limits<RC::Unreal::uint32>::max();
    if (lua_type(L, index) == LUA_TSTRING)
    {
        std::size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        const std::string_view digits(text, length);
        if (digits.size() != 32)
        {
            throw Misuse(where + ": a GUID is 32 hexadecimal digits");
        }
        return {HexWord(digits.substr(0, 8), where), HexWord(digits.substr(8, 8), where),
                HexWord(digits.substr(16, 8), where), HexWord(digits.substr(24, 8), where)};
    }
    // A raw length of 4 together with ForEachElement's key check means the table has exactly the
    // keys 1 to 4.
    if (lua_type(L, index) != LUA_TTABLE || lua_rawlen(L, index) != 4)
    {
        WrongForm(L, index, where, "a GUID (32 hexadecimal digits or four words)");
    }
    RC::Unreal::uint32 words[4]{};
    ForEachElement(L, index, where, [&](lua_Integer position) {
        words[position - 1] = static_cast<RC::Unreal::uint32>(
            ToInteger(L, -1, where + "[" + std::to_string(position) + "]", 0, maxWord, "a 32-bit word"));
    });
    return {words[0], words[1], words[2], words[3]};
}

// Every key must be the string X, Y or Z with a number value. Components not given keep the value
// a default-constructed Vector3 has.
RC::StandIn::Vector3 ToVector(lua_State* L, int index, const std::string& where)
{
    if (lua_type(L, index) != LUA_TTABLE)
    {
        WrongForm(L, index, where, "a vector {X=, Y=, Z=}");
    }
    RC::StandIn::Vector3 vector;
    lua_pushnil(L);
    while (lua_next(L, index) != 0)
    {
        std::size_t length = 0;
        // Non-string keys become the empty name, which matches no component and is refused below.
        // Calling lua_tolstring on them is avoided because it would convert a number key in place
        // and disturb lua_next.
        const char* key = lua_type(L, -2) == LUA_TSTRING ? lua_tolstring(L, -2, &length) : "";
        const std::string component(key, length);
        double* target = component == "X" ? &vector.X : component == "Y" ? &vector.Y : component == "Z" ? &vector.Z : nullptr;
        if (target == nullptr)
        {
            throw Misuse(where + ": a vector has only the keys X, Y and Z");
        }
        *target = ToNumber(L, -1, where + "." + component);
        lua_pop(L, 1);
    }
    return vector;
}

// Gives the struct's name in single quotes for error messages.
std::string TypeName(const RC::Unreal::UStruct& type)
{
    return Quoted(type.GetNamePrivate().ToString());
}

// The struct type comes from the world's definition for this struct property. The table is then
// read field by field against that type, so unknown field names are refused.
Value ToStruct(lua_State* L, int index, const FProperty& property, const World& world, const std::string& where)
{
    const auto* type = world.DefinedStruct(static_cast<const RC::Unreal::FStructProperty&>(property));
    if (type == nullptr)
    {
        throw Misuse(where + ": the field has no struct type");
    }
    if (lua_type(L, index) != LUA_TTABLE)
    {
        WrongForm(L, index, where, "a table of " + TypeName(*type) + "'s fields");
    }
    return ToFieldValues(L, index, *type, world, where);
}

// A missing element property becomes an error only once an element exists, so an empty table gives
// an empty array either way.
Value ToArray(lua_State* L, int index, const FProperty& property, const World& world, const std::string& where)
{
    const auto* inner = world.DefinedInner(static_cast<const RC::Unreal::FArrayProperty&>(property));
    if (lua_type(L, index) != LUA_TTABLE)
    {
        WrongForm(L, index, where, "an array");
    }
    RC::StandIn::ArrayValue elements;
    ForEachElement(L, index, where, [&](lua_Integer position) {
        const std::string element = where + "[" + std::to_string(position) + "]";
        if (inner == nullptr)
        {
            throw Misuse(element + ": the array has no element property, so it holds no elements");
        }
        // lua_gettop is the absolute index of the element ForEachElement has just pushed.
        elements.push_back(ToValue(L, lua_gettop(L), *inner, world, element));
    });
    return elements;
}

// Combines lambdas into one visitor for std::visit, with one call operator per alternative.
template <typename... Handlers>
struct Overloaded : Handlers...
{
    using Handlers::operator()...;
};
template <typename... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

// Writes the four words as 32 uppercase hexadecimal digits, the form ToGuid reads back. The 33rd
// byte holds snprintf's terminating zero, which is not pushed.
void PushGuid(lua_State* L, const RC::Unreal::FGuid& guid)
{
    char text[33];
    std::snprintf(text, sizeof text, "%08X%08X%08X%08X", guid.A, guid.B, guid.C, guid.D);
    lua_pushlstring(L, text, 32);
}

// Well-formed text goes to Lua as a UTF-8 string. Otherwise it goes as a table of unit numbers,
// e.g. a lone 0xD800 gives {55296}, which ToUnits accepts back.
void PushText(lua_State* L, const std::wstring& units)
{
    if (const auto text = RC::StandIn::Utf16ToUtf8(units))
    {
        lua_pushlstring(L, text->data(), text->size());
        return;
    }
    // Not well-formed UTF-16: the units themselves, the form a setter takes for such text.
    lua_createtable(L, static_cast<int>(units.size()), 0);
    for (std::size_t i = 0; i < units.size(); ++i)
    {
        lua_pushinteger(L, static_cast<lua_Integer>(units[i]));
        lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
    }
}
} // namespace

// Takes only a number with an exact integer value: 3.0 passes as 3, while 2.5 or a string fails as
// the wrong form. The number must then lie within low..high inclusive, and both messages name
// kindName.
RC::Unreal::int64 ToInteger(lua_State* L, int index, const std::string& where, int64 low, int64 high, const char* kindName)
{
    int isInteger = 0;
    const lua_Integer number = lua_type(L, index) == LUA_TNUMBER ? lua_tointegerx(L, index, &isInteger) : 0;
    if (isInteger == 0)
    {
        WrongForm(L, index, where, std::string("an integer (") + kindName + ")");
    }
    if (number < low || number > high)
    {
        throw Misuse(where + ": " + std::to_string(number) + " is out of range for " + kindName);
    }
    return static_cast<int64>(number);
}

// The length from lua_tolstring keeps any embedded zero bytes in the conversion. Bytes that are
// not valid UTF-8 are refused with Misuse.
std::wstring ToWideString(lua_State* L, int index, const std::string& where)
{
    if (lua_type(L, index) != LUA_TSTRING)
    {
        WrongForm(L, index, where, "a string");
    }
    std::size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    auto units = RC::StandIn::Utf8ToUtf16(std::string_view(text, length));
    if (!units)
    {
        throw Misuse(where + ": the string is not valid UTF-8");
    }
    return *std::move(units);
}

Value ToValue(lua_State* L, int index, const FProperty& property, const World& world, const std::string& where)
{
    // Made absolute first because nested reads push values, which would shift a relative index
    // such as -1.
    index = lua_absindex(L, index);
    EnsureStack(L, where);
    switch (world.KindOf(property))
    {
    case FieldKind::Bool:
        if (lua_type(L, index) == LUA_TBOOLEAN)
        {
            return lua_toboolean(L, index) != 0;
        }
        if (lua_type(L, index) != LUA_TNUMBER)
        {
            WrongForm(L, index, where, "a boolean or a raw byte 0..255");
        }
        // A number stands for the raw byte stored for the bool and must be an integer 0..255.
        return ToInteger(L, index, where, 0, 255, "a raw bool byte");
    case FieldKind::UInt8:
        return ToInteger(L, index, where, 0, 255, "uint8");
    case FieldKind::Int32:
        return ToInteger(L, index, where, std::numeric_limits<RC::Unreal::int32>::min(),
                         std::numeric_limits<RC::Unreal::int32>::max(), "int32");
    case FieldKind::UInt32:
        return ToInteger(L, index, where, 0, std::numeric_limits<RC::Unreal::uint32>::max(), "uint32");
    case FieldKind::Int64:
        return ToInteger(L, index, where, std::numeric_limits<int64>::min(), std::numeric_limits<int64>::max(), "int64");
    case FieldKind::UInt64: // Lua integers reach 2^63 - 1
        return ToInteger(L, index, where, 0, std::numeric_limits<int64>::max(), "uint64");
    case FieldKind::Float:
    case FieldKind::Double:
        return ToNumber(L, index, where);
    case FieldKind::Name:
        return ToUnits(L, index, where);
    case FieldKind::String:
        // Only String accepts nil, giving a null text that is distinct from an empty string; Name
        // requires a value.
        if (lua_isnil(L, index))
        {
            return RC::StandIn::NullText{};
        }
        return ToUnits(L, index, where);
    case FieldKind::Guid:
        return ToGuid(L, index, where);
    case FieldKind::Vector:
        return ToVector(L, index, where);
    case FieldKind::Object:
        return ToObject(L, index, where);
    case FieldKind::Struct:
        return ToStruct(L, index, property, world, where);
    case FieldKind::Array:
        return ToArray(L, index, property, world, where);
    // Other falls through to the throw below.
    case FieldKind::Other:
        break;
    }
    throw Misuse(where + ": unknown kind");
}

// None or nil gives an empty list, meaning no fields are set. Otherwise every key must be a string
// naming a property found through FindPropertyInChain. Values are listed in lua_next's order, not
// the struct's order.
RC::StandIn::StructValue ToFieldValues(lua_State* L, int index, const RC::Unreal::UStruct& type, const World& world,
                                       const std::string& where)
{
    index = lua_absindex(L, index);
    RC::StandIn::StructValue values;
    if (lua_isnoneornil(L, index))
    {
        return values;
    }
    if (lua_type(L, index) != LUA_TTABLE)
    {
        WrongForm(L, index, where, "a table of values by field name");
    }
    lua_pushnil(L);
    while (lua_next(L, index) != 0)
    {
        if (lua_type(L, -2) != LUA_TSTRING)
        {
            throw Misuse(where + ": field names are strings");
        }
        // The key at -2 is already a string, so reading it does not convert it and lua_next can
        // continue from it.
        const std::wstring name = ToWideString(L, -2, where);
        const FProperty* field = type.FindPropertyInChain(name);
        if (field == nullptr)
        {
            throw Misuse(where + ": no field " + Quoted(name));
        }
        // The error path uses the lenient UTF-8 form of the name, so building a message never
        // fails.
        values.emplace_back(name, ToValue(L, -1, *field, world, where + "." + RC::StandIn::WideToUtf8Lenient(name)));
        lua_pop(L, 1);
    }
    return values;
}

// Converts the name leniently to UTF-8 and wraps it in single quotes, e.g. Amount gives 'Amount'.
std::string Quoted(std::wstring_view name)
{
    std::string quoted = RC::StandIn::WideToUtf8Lenient(name);
    quoted.insert(quoted.begin(), '\'');
    quoted.push_back('\'');
    return quoted;
}

// Nil or an absent argument gives a null object. Userdata that StandIn::ToObject rejects with
// Misuse is reported with the same message as any other non-object.
RC::Unreal::UObject* ToObject(lua_State* L, int index, const std::string& where)
{
    if (lua_isnoneornil(L, index))
    {
        return nullptr;
    }
    if (lua_type(L, index) != LUA_TUSERDATA)
    {
        WrongForm(L, index, where, "an object");
    }
    try
    {
        return RC::StandIn::ToObject(L, index);
    }
    catch (const Misuse&)
    {
        WrongForm(L, index, where, "an object");
    }
}

// Pushes exactly one Lua value for each alternative. monostate and NullText both become nil, so no
// value and a null string read back alike.
void PushValue(lua_State* L, const Value& value)
{
    EnsureStack(L, "a value read back");
    std::visit(Overloaded{
                   [L](std::monostate) { lua_pushnil(L); },
                   [L](bool flag) { lua_pushboolean(L, flag ? 1 : 0); },
                   [L](int64 number) { lua_pushinteger(L, static_cast<lua_Integer>(number)); },
                   [L](double number) { lua_pushnumber(L, static_cast<lua_Number>(number)); },
                   [L](const std::wstring& units) { PushText(L, units); },
                   [L](RC::StandIn::NullText) { lua_pushnil(L); },
                   [L](const RC::Unreal::FGuid& guid) { PushGuid(L, guid); },
                   [L](const RC::StandIn::Vector3& vector) {
                       lua_createtable(L, 0, 3);
                       lua_pushnumber(L, vector.X);
                       lua_setfield(L, -2, "X");
                       lua_pushnumber(L, vector.Y);
                       lua_setfield(L, -2, "Y");
                       lua_pushnumber(L, vector.Z);
                       lua_setfield(L, -2, "Z");
                   },
                   [L](RC::Unreal::UObject* object) {
                       if (object == nullptr)
                       {
                           lua_pushnil(L);
                       }
                       else
                       {
                           RC::StandIn::PushObject(L, object);
                       }
                   },
                   [L](const RC::StandIn::StructValue& fields) {
                       // Each field's value is pushed first, then its key, which lua_insert moves
                       // below the value so that lua_settable finds key then value. A name that is
                       // not valid UTF-16 becomes the key "?".
                       lua_createtable(L, 0, static_cast<int>(fields.size()));
                       for (const auto& [name, field] : fields)
                       {
                           PushValue(L, field);
                           const auto key = RC::StandIn::Utf16ToUtf8(name).value_or("?");
                           lua_pushlstring(L, key.data(), key.size());
                           lua_insert(L, -2);
                           lua_settable(L, -3);
                       }
                   },
                   [L](const RC::StandIn::ArrayValue& elements) {
                       // Elements go to keys 1..n in order, which is exactly the form
                       // ForEachElement accepts when the table is written back.
                       lua_createtable(L, static_cast<int>(elements.size()), 0);
                       for (std::size_t i = 0; i < elements.size(); ++i)
                       {
                           PushValue(L, elements[i]);
                           lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
                       }
                   },
               },
               value.data);
}
} // namespace Host
