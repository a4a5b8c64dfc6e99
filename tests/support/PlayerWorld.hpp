#pragma once

#include <StandIn/HalvernWorld.hpp>
#include <StandIn/World.hpp>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

// Halvern's definition, which fixtures copy and edit to build the variants they need.

// The fields of the game's struct or class named type.
inline RC::StandIn::FieldList HalvernFields(std::wstring_view type)
{
    return RC::StandIn::HalvernWorld().Fields(type);
}

// The parameters of the player-controller function named eventName ("ServerLoadCargo").
inline RC::StandIn::FieldList HalvernParams(std::string_view eventName)
{
    return RC::StandIn::HalvernWorld().Params(
        RC::StandIn::HalvernFunctionPath(std::wstring(eventName.begin(), eventName.end())));
}

// A field list or a list of values without the named fields, to build incomplete fixtures.
inline RC::StandIn::FieldList Without(RC::StandIn::FieldList fields, const std::vector<std::wstring>& names)
{
    std::erase_if(fields, [&](const auto& field) { return std::ranges::find(names, field.name) != names.end(); });
    return fields;
}
inline RC::StandIn::StructValue Without(RC::StandIn::StructValue values, const std::vector<std::wstring>& names)
{
    std::erase_if(values, [&](const auto& value) { return std::ranges::find(names, value.first) != names.end(); });
    return values;
}

// Only the named fields, in their order in fields.
inline RC::StandIn::FieldList Only(RC::StandIn::FieldList fields, const std::vector<std::wstring>& names)
{
    std::erase_if(fields, [&](const auto& field) { return std::ranges::find(names, field.name) == names.end(); });
    return fields;
}

// front's fields, then back's: extra fields put the others at other offsets.
inline RC::StandIn::FieldList Joined(RC::StandIn::FieldList front, const RC::StandIn::FieldList& back)
{
    front.insert(front.end(), back.begin(), back.end());
    return front;
}

// fields with the field named name of another kind.
inline RC::StandIn::FieldList Retyped(RC::StandIn::FieldList fields, std::wstring_view name, std::wstring kind)
{
    for (auto& field : fields)
    {
        if (field.name == name)
        {
            field.kind = kind;
        }
    }
    return fields;
}

// A world holding the player controller's class, whose "PlayerState" refers to a player state
// whose "CharacterGuid" names the acting player; the controller has no other field. Tests that
// need more fields on the controller derive a class from ControllerClass; the player state is
// still found through the class chain.
class PlayerWorld : public RC::StandIn::World
{
public:
    PlayerWorld()
        : PlayerStateClass(DefineClass(L"HalvernPlayerState", HalvernFields(L"HalvernPlayerState"))),
          ControllerClass(
              DefineClass(L"HalvernPlayerController", Only(HalvernFields(L"HalvernPlayerController"), {L"PlayerState"})))
    {
    }

    // A controller of cls (ControllerClass or a class derived from it) whose player state holds guid.
    RC::Unreal::UObject* NewPlayer(RC::Unreal::FGuid guid, RC::Unreal::UClass* cls = nullptr,
                                   RC::StandIn::StructValue values = {})
    {
        values.emplace_back(L"PlayerState", NewObject(PlayerStateClass, {{L"CharacterGuid", guid}}));
        return NewObject(cls != nullptr ? cls : ControllerClass, values);
    }

    RC::Unreal::UClass* const PlayerStateClass;
    RC::Unreal::UClass* const ControllerClass;
};
