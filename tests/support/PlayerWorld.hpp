#pragma once

#include <StandIn/World.hpp>

// A world holding the player controller's class, whose "PlayerState" refers to a player state
// whose "CharacterGuid" names the acting player. Tests that need more fields on the controller
// derive a class from ControllerClass; the player state is still found through the class chain.
class PlayerWorld : public RC::StandIn::World
{
public:
    PlayerWorld()
        : PlayerStateClass(DefineClass(L"HalvernPlayerState", {{L"CharacterGuid", L"guid"}})),
          ControllerClass(DefineClass(L"HalvernPlayerController", {{L"PlayerState", L"object"}}))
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
