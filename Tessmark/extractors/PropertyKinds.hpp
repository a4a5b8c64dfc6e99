#pragma once

// The kind test in front of every reflected read and write. A game update can change the kind
// of any property the mod reads; a property of another kind than the read expects is treated
// exactly as a missing one, so that the mod never reads or writes past a value.

#include <Unreal/CoreTypes.hpp>
#include <Unreal/FProperty.hpp>
#include <Unreal/UObject.hpp>

// What a read takes a property's value for.
enum class PropertyKind
{
    Bool,        // one byte
    Byte,        // uint8, also the 8-bit enumerations
    Int32,
    Int64,
    Amount,      // 8 bytes read as int64: an int64, or a money struct (whose "BaseValue" is an int64)
    Float,
    Name,
    String,
    Object,      // an object pointer
    Struct,      // a struct value, whatever its type
    Guid,        // the engine's GUID struct
    Vector,      // the engine's vector struct, in the running engine's layout (12 or 24 bytes)
    ObjectArray, // an engine array of object pointers
    StructArray, // an engine array of struct values
};
// An array property without an element property has the array kinds: each read keeps its own
// path for a missing element property.

// False for null and for a property of another kind.
bool HasKind(const RC::Unreal::FProperty* property, PropertyKind kind);

// The property name of owner (an object, or a struct type or function; searched in its chain)
// when it has kind, else null.
const RC::Unreal::FProperty* FindPropertyOfKind(const RC::Unreal::UObject& owner, const wchar_t* name,
                                                PropertyKind kind);

// The address of object's field name (searched in its class chain) when that field has kind,
// else null: the kind-checked form of GetValuePtrByPropertyNameInChain.
const RC::Unreal::uint8* FieldValueOfKind(const RC::Unreal::UObject& object, const wchar_t* name, PropertyKind kind);
