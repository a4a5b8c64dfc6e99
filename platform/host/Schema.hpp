#pragma once

#include <StandIn/World.hpp>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The field kinds of every type a script defined, parsed once, so that a Lua value can be read
// in the form its field expects (a Lua string is a GUID's hex text for a "guid" field, but
// text for a "name" field).
namespace Host
{
struct Kind
{
    enum class Tag
    {
        Bool,
        UInt8,
        Int32,
        Int64,
        Float,
        Double,
        Name,
        String,
        Guid,
        Vector,
        Object,
        Struct,
        Array,
    };
    Tag tag;
    std::wstring structName;             // Struct
    std::shared_ptr<const Kind> element; // Array
};

struct Field
{
    std::wstring name;
    Kind kind;
};
using Fields = std::vector<Field>;

class Schema
{
public:
    // Parses a kind text; throws StandIn::Misuse naming it when it is unknown.
    Kind Parse(std::wstring_view kind) const;
    Fields Parse(const RC::StandIn::FieldList& fields) const;

    void AddStruct(std::wstring_view name, Fields fields);
    void AddClass(const RC::Unreal::UClass* cls, Fields fields, const RC::Unreal::UClass* super);
    void AddFunction(std::wstring_view path, Fields params);

    // Null when unknown.
    const Fields* StructFields(std::wstring_view name) const;
    const Fields* FunctionParams(std::wstring_view path) const;
    // The field of cls or of a class above it; null when there is none.
    const Field* ClassField(const RC::Unreal::UClass* cls, std::wstring_view name) const;

private:
    struct ClassEntry
    {
        Fields fields;
        const RC::Unreal::UClass* super;
    };
    std::map<std::wstring, Fields, std::less<>> Structs;
    std::map<const RC::Unreal::UClass*, ClassEntry> Classes;
    std::map<std::wstring, Fields, std::less<>> Functions;
};

// The field named name in fields, or null.
const Field* FindField(const Fields& fields, std::wstring_view name);
} // namespace Host
