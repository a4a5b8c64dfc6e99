#pragma once

#include "Schema.hpp"

#include <StandIn/World.hpp>

#include <optional>
#include <string_view>

// The simulated game: the stand-in's world plus the kinds of everything defined in it.
namespace Host
{
class Simulation
{
public:
    void DefineStruct(std::wstring_view name, const RC::StandIn::FieldList& fields);
    void DefineClass(std::wstring_view name, const RC::StandIn::FieldList& fields,
                     std::optional<std::wstring_view> super = std::nullopt);
    // Redefining a path keeps the hooks registered on it.
    void DefineFunction(std::wstring_view path, const RC::StandIn::FieldList& params);

    // Throws StandIn::Misuse naming the class when there is none.
    RC::Unreal::UClass* Class(std::wstring_view name) const;

    RC::StandIn::World& World() { return TheWorld; }
    const Schema& Types() const { return TheTypes; }

private:
    RC::StandIn::World TheWorld;
    Schema TheTypes;
};
} // namespace Host
