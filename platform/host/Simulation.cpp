#include "Simulation.hpp"

#include "Utf16Text.hpp"

namespace Host
{
void Simulation::DefineStruct(std::wstring_view name, const RC::StandIn::FieldList& fields)
{
    // Parsing comes first, so a throw from Parse leaves both the world and the schema unchanged.
    auto parsed = TheTypes.Parse(fields);
    TheWorld.DefineStruct(name, fields);
    TheTypes.AddStruct(name, std::move(parsed));
}

void Simulation::DefineClass(std::wstring_view name, const RC::StandIn::FieldList& fields,
                             std::optional<std::wstring_view> super)
{
    auto parsed = TheTypes.Parse(fields);
    // An unknown super name throws Misuse here, before the world defines anything.
    RC::Unreal::UClass* superClass = super ? Class(*super) : nullptr;
    RC::Unreal::UClass* cls = TheWorld.DefineClass(name, fields, superClass);
    TheTypes.AddClass(cls, std::move(parsed), superClass);
}

void Simulation::DefineFunction(std::wstring_view path, const RC::StandIn::FieldList& params)
{
    auto parsed = TheTypes.Parse(params);
    TheWorld.DefineFunction(path, params);
    TheTypes.AddFunction(path, std::move(parsed));
}

RC::Unreal::UClass* Simulation::Class(std::wstring_view name) const
{
    RC::Unreal::UClass* cls = TheWorld.FindClass(name);
    if (cls == nullptr)
    {
        throw RC::StandIn::Misuse("unknown class " + Quoted(name));
    }
    return cls;
}
} // namespace Host
