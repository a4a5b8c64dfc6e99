/*
 * Holds lists of struct, class and function definitions that callers can look up by name and edit
 * through Fields and Params. Define then registers them in a World, in the order structs, classes,
 * functions. This lets class fields and function parameters name structs, and lets a class name a
 * super listed before it.
 */
#include "MisuseText.hpp"

#include <StandIn/WorldDefinition.hpp>

#include <algorithm>

namespace RC::StandIn
{
namespace
{
template <typename Entry, typename Key>
Entry* FindEntry(std::vector<Entry>& entries, std::wstring_view name, Key key)
{
    // Uses a projection onto the name member and returns the first entry that matches.
    const auto found = std::ranges::find(entries, name, key);
    return found != entries.end() ? &*found : nullptr;
}
} // namespace

FieldList& WorldDefinition::Fields(std::wstring_view typeName)
{
    // Structs are searched before classes, so a struct wins if both share a name.
    for (auto* types : {&structs, &classes})
    {
        if (auto* type = FindEntry(*types, typeName, &TypeDefinition::name))
        {
            return type->fields;
        }
    }
    throw Misuse(Detail::MisuseText(L"the definition has no type '", typeName, L"'"));
}

const FieldList& WorldDefinition::Fields(std::wstring_view typeName) const
{
    // Shares the lookup and the Misuse error of the non-const overload.
    return const_cast<WorldDefinition&>(*this).Fields(typeName);
}

FieldList& WorldDefinition::Params(std::wstring_view path)
{
    if (auto* function = FindEntry(functions, path, &FunctionDefinition::path))
    {
        return function->params;
    }
    throw Misuse(Detail::MisuseText(L"the definition has no function at path '", path, L"'"));
}

const FieldList& WorldDefinition::Params(std::wstring_view path) const
{
    return const_cast<WorldDefinition&>(*this).Params(path);
}

void Define(World& world, const WorldDefinition& definition)
{
    for (const auto& type : definition.structs)
    {
        world.DefineStruct(type.name, type.fields);
    }
    for (const auto& type : definition.classes)
    {
        // A super must be an earlier class in the list, or a class the world already holds.
        Unreal::UClass* super = type.super.empty() ? nullptr : world.FindClass(type.super);
        if (!type.super.empty() && super == nullptr)
        {
            throw Misuse(Detail::MisuseText(L"class '", type.name, L"' names the unknown super class '", type.super,
                                            L"'"));
        }
        world.DefineClass(type.name, type.fields, super);
    }
    for (const auto& function : definition.functions)
    {
        world.DefineFunction(function.path, function.params);
    }
}
} // namespace RC::StandIn
