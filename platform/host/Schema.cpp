/*
 * Turns kind texts such as "int32", "array<guid>" or an added struct's name into Kind trees. It
 * also keeps field lists for each type: structs and functions by name, and classes by pointer
 * together with their superclass. Lookups return pointers into the maps, which stay valid until
 * the same key is added again and its fields are replaced.
 */
#include "Schema.hpp"

#include "Utf16Text.hpp"

#include <array>
#include <utility>

namespace Host
{
namespace
{
constexpr std::array<std::pair<std::wstring_view, Kind::Tag>, 11> PlainKinds{{
    {L"bool", Kind::Tag::Bool},
    {L"uint8", Kind::Tag::UInt8},
    {L"int32", Kind::Tag::Int32},
    {L"int64", Kind::Tag::Int64},
    {L"float", Kind::Tag::Float},
    {L"double", Kind::Tag::Double},
    {L"name", Kind::Tag::Name},
    {L"string", Kind::Tag::String},
    {L"guid", Kind::Tag::Guid},
    {L"vector", Kind::Tag::Vector},
    {L"object", Kind::Tag::Object},
}};

constexpr std::wstring_view ArrayOpen = L"array<";
} // namespace

Kind Schema::Parse(std::wstring_view kind) const
{
    for (const auto& [text, tag] : PlainKinds)
    {
        if (kind == text)
        {
            return Kind{tag, {}, nullptr};
        }
    }
    // Arrays nest by recursion. "array<array<int32>>" loses its leading "array<" and final '>' to
    // leave "array<int32>", which is parsed the same way. An inner text that names no kind throws
    // from the innermost call.
    if (kind.starts_with(ArrayOpen) && kind.ends_with(L'>'))
    {
        const auto inner = kind.substr(ArrayOpen.size(), kind.size() - ArrayOpen.size() - 1);
        return Kind{Kind::Tag::Array, {}, std::make_shared<const Kind>(Parse(inner))};
    }
    // Only struct names already added are known, so a struct must be added before any kind that
    // refers to it is parsed.
    if (Structs.contains(kind))
    {
        return Kind{Kind::Tag::Struct, std::wstring(kind), nullptr};
    }
    throw RC::StandIn::Misuse("unknown kind " + Quoted(kind));
}

Fields Schema::Parse(const RC::StandIn::FieldList& fields) const
{
    Fields parsed;
    parsed.reserve(fields.size());
    for (const auto& field : fields)
    {
        try
        {
            parsed.push_back(Field{field.name, Parse(field.kind)});
        }
        catch (const RC::StandIn::Misuse& error)
        {
            // Rethrows so the error names the field as well, giving for example "field 'Cost':
            // unknown kind 'bogus'".
            throw RC::StandIn::Misuse("field " + Quoted(field.name) + ": " + error.what());
        }
    }
    return parsed;
}

void Schema::AddStruct(std::wstring_view name, Fields fields)
{
    // Adding a name that already exists replaces its earlier fields.
    Structs.insert_or_assign(std::wstring(name), std::move(fields));
}

void Schema::AddClass(const RC::Unreal::UClass* cls, Fields fields, const RC::Unreal::UClass* super)
{
    Classes.insert_or_assign(cls, ClassEntry{std::move(fields), super});
}

void Schema::AddFunction(std::wstring_view path, Fields params)
{
    Functions.insert_or_assign(std::wstring(path), std::move(params));
}

const Fields* Schema::StructFields(std::wstring_view name) const
{
    const auto found = Structs.find(name);
    return found == Structs.end() ? nullptr : &found->second;
}

const Fields* Schema::FunctionParams(std::wstring_view path) const
{
    const auto found = Functions.find(path);
    return found == Functions.end() ? nullptr : &found->second;
}

const Field* Schema::ClassField(const RC::Unreal::UClass* cls, std::wstring_view name) const
{
    // Walks up the superclass chain. If a class was never added, the search stops with null, even
    // when a class above it was added.
    while (cls != nullptr)
    {
        const auto found = Classes.find(cls);
        if (found == Classes.end())
        {
            return nullptr;
        }
        if (const auto* field = FindField(found->second.fields, name))
        {
            return field;
        }
        cls = found->second.super;
    }
    return nullptr;
}

const Field* FindField(const Fields& fields, std::wstring_view name)
{
    for (const auto& field : fields)
    {
        if (field.name == name)
        {
            return &field;
        }
    }
    return nullptr;
}
} // namespace Host
