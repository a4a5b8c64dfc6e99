#pragma once

// The kind test in front of every reflected read and write. A game update can change the kind
// of any property the mod reads; a property of another kind than the read expects is treated
// exactly as a missing one, so that the mod never reads or writes past a value.

#include <Unreal/CoreTypes.hpp>
#include <Unreal/FProperty.hpp>
#include <Unreal/UObject.hpp>

// What a read takes a property's value for. The engine gives a number of one width and meaning
// either as the number's own property or as an enum property whose underlying property is that
// number; a read accepts both forms, and never a property smaller than what it reads.
enum class PropertyKind
{
    Bool,        // one byte
    Byte,        // one byte, the 8-bit enumerations too: a byte property, or an enum over a one-byte number
    Int32,       // a signed 32-bit integer, or an enum over one
    Int64,       // a signed 64-bit integer, or an enum over one
    Amount,      // the first 8 bytes, read as int64: a 64-bit integer, signed or not (or an enum over one),
                 // or a struct of at least 8 bytes whose first 8 hold no pointer
    Float,
    Name,
    String,
    Object,      // an object pointer
    Struct,      // a struct value, whatever its type
    Guid,        // the engine's GUID struct
    Vector,      // the engine's vector struct, in the running engine's layout (12 or 24 bytes)
    ObjectArray, // an engine array whose element property is an object property
    StructArray, // an engine array of struct values
};
// A struct array property without an element property has the struct array kind: each read keeps
// its own path for a missing element property.

// False for null and for a property of another kind.
bool HasKind(const RC::Unreal::FProperty* property, PropertyKind kind);

// The property name of owner (an object, or a struct type or function; searched in its chain)
// when it has kind, else null.
const RC::Unreal::FProperty* FindPropertyOfKind(const RC::Unreal::UObject& owner, const wchar_t* name,
                                                PropertyKind kind);

// The address of object's field name (searched in its class chain) when that field has kind,
// else null: the kind-checked form of GetValuePtrByPropertyNameInChain.
const RC::Unreal::uint8* FieldValueOfKind(const RC::Unreal::UObject& object, const wchar_t* name, PropertyKind kind);
