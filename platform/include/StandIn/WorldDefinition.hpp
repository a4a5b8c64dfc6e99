#pragma once

#include <StandIn/World.hpp>

#include <string>
#include <string_view>
#include <vector>

// Stand-in only: a world's types and functions as data, which a fixture may copy and edit (drop a
// member, move one to another offset) before it builds them.
namespace RC::StandIn
{
struct TypeDefinition
{
    std::wstring name;
    FieldList fields;
    std::wstring super; // a class's super class; empty for none
};

struct FunctionDefinition
{
    std::wstring path;
    FieldList params;
};

struct RC_API WorldDefinition
{
    std::vector<TypeDefinition> structs; // each after the structs that its fields name
    std::vector<TypeDefinition> classes; // each after its super class
    std::vector<FunctionDefinition> functions;

    // The fields of the struct or class named typeName; throws Misuse when there is none.
    FieldList& Fields(std::wstring_view typeName);
    const FieldList& Fields(std::wstring_view typeName) const;
    // The parameters of the function at path; throws Misuse when there is none.
    FieldList& Params(std::wstring_view path);
    const FieldList& Params(std::wstring_view path) const;
};

// Defines the structs, then the classes, then the functions of definition in world.
RC_API void Define(World& world, const WorldDefinition& definition);
} // namespace RC::StandIn
