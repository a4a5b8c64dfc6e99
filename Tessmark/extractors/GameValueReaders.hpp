#pragma once

// The readers every extractor shares: the running function, its parameters, engine
// values at reflected addresses and their JSON forms. None of them logs or keeps state;
// a reader that finds nothing returns null or an empty optional and writes nothing. A
// property of another kind than the reader takes counts as not found.

#include <extractors/PropertyKinds.hpp>

#include <Unreal/CoreTypes.hpp>
#include <Unreal/FFrame.hpp>
#include <Unreal/FProperty.hpp>
#include <Unreal/UObject.hpp>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>

// A value of type T at address, whatever the address's alignment.
template <typename T>
T ReadAt(const void* address)
{
    static_assert(std::is_trivially_copyable_v<T>);
    T value;
    std::memcpy(&value, address, sizeof(T));
    return value;
}

// The address of property's value inside the container (object, struct value or parameter block) at base.
inline const RC::Unreal::uint8* ValueAddress(const void* base, const RC::Unreal::FProperty& property)
{
    return static_cast<const RC::Unreal::uint8*>(base) + property.GetOffset_Internal();
}

// The function whose call is hooked: the frame's native function, else the one stored in the
// 8 bytes before the code pointer's target.
RC::Unreal::UFunction* GetFunctionBeingExecuted(RC::Unreal::FFrame& frame);

RC::Unreal::FProperty* FindParameter(const RC::Unreal::UFunction& function, const wchar_t* name);
RC::Unreal::FProperty* FindParameterInChain(const RC::Unreal::UFunction& function, const wchar_t* name);

// Null when the frame has no parameter block, even though the parameter exists.
const RC::Unreal::uint8* GetParameterValuePtr(RC::Unreal::FFrame& frame, const RC::Unreal::FProperty& parameter);

// The struct type of a struct property; null when it has none or is of another kind.
RC::Unreal::UScriptStruct* StructTypeOf(const RC::Unreal::FProperty& structProperty);
// The element property of an array property; null when it has none or is of another kind.
RC::Unreal::FProperty* ArrayInnerOf(const RC::Unreal::FProperty& arrayProperty);

// An engine array's element pointer and count.
struct EngineArrayView
{
    const RC::Unreal::uint8* elements;
    RC::Unreal::int32 count;
};
EngineArrayView ReadEngineArray(const void* address);
// The value of element index of an array whose elements inner describes (stride: its element size).
const RC::Unreal::uint8* ArrayElement(const EngineArrayView& array, const RC::Unreal::FProperty& inner,
                                      RC::Unreal::int32 index);

// The "BaseValue" of the money struct field name, looked up on owner (an object or a struct
// type) and read in the container at base. Nothing unless the field is a struct whose
// "BaseValue" is an int64.
std::optional<std::int64_t> ReadMoney(const RC::Unreal::UObject& owner, const void* base, const wchar_t* name);

// {"X", "Y", "Z"} of the engine vector at address, each rounded half away from zero; values
// outside the signed 32-bit range, and not-a-number, give -2147483648.
// Vectors are three floats below engine 5.0 and three doubles from 5.0 on; read at each use.
bool IsBelowEngine5();
// Bytes of one engine vector: three floats below 5.0, three doubles from 5.0 on.
std::size_t EngineVectorSize();

// Values are made with storage, the event's: one made elsewhere would be copied into the event.
boost::json::object MakeLocationObject(const void* vector, const boost::json::storage_ptr& storage);

std::string NameToUtf8(const RC::Unreal::FName& name);
// Nothing when the string has no character storage.
std::optional<std::string> StringToUtf8(const RC::Unreal::FString& text);

// The text of the engine GUID at address.
std::string GuidText(const void* address);

// Engine value kinds with a fixed JSON form.
enum class EngineValue
{
    Float,  // widened to double
    Int32,  // sign-extended to int64
    Int64,  // the first 8 bytes, signed
    Enum8,  // zero-extended to uint64
    Bool,   // one byte, non-zero is true
    Name,   // its text in UTF-8
    Vector, // its Location object
};
boost::json::value ReadJsonValue(EngineValue kind, const void* address, const boost::json::storage_ptr& storage);
// The property kind that holds a value of that form.
PropertyKind KindOf(EngineValue kind);

// A field looked up by name on an object, whose JSON key is the field's own name.
struct NamedField
{
    const wchar_t* name;
    const char* key;
    EngineValue kind;
};
// Sets object[field.key] to the value at address; nothing when address is null.
void AddFieldIfPresent(boost::json::object& object, const NamedField& field, const void* address);

// The value addresses of fields on object (class chain), null where missing or of another kind.
template <std::size_t N>
std::array<const void*, N> FieldAddresses(const RC::Unreal::UObject& object, const std::array<NamedField, N>& fields)
{
    std::array<const void*, N> addresses{};
    for (std::size_t i = 0; i < N; ++i)
    {
        addresses[i] = FieldValueOfKind(object, fields[i].name, KindOf(fields[i].kind));
    }
    return addresses;
}

// Adds, in table order, every field whose address was found.
template <std::size_t N>
void AddFields(boost::json::object& object, const std::array<NamedField, N>& fields,
               const std::array<const void*, N>& addresses)
{
    object.reserve(object.size() + N); // growing one at a time would leave tables behind in an event's memory
    for (std::size_t i = 0; i < N; ++i)
    {
        AddFieldIfPresent(object, fields[i], addresses[i]);
    }
}
