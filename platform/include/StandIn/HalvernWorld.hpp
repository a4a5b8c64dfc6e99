#pragma once

#include <StandIn/WorldDefinition.hpp>

#include <string>
#include <string_view>

// Stand-in only: the game's types as the mod reads them, defined once for the host, the tests
// and the benchmarks.
namespace RC::StandIn
{
// The path of the player-controller class, which a function's short name follows.
inline constexpr std::wstring_view HalvernControllerPath = L"/Script/Halvern.HalvernPlayerController:";

// The path of the player-controller function named shortName ("ServerLoadCargo").
RC_API std::wstring HalvernFunctionPath(std::wstring_view shortName);

// Halvern's structs, classes and the sixteen player-controller functions that the mod hooks,
// with the members and parameters that its extractors read.
RC_API const WorldDefinition& HalvernWorld();
} // namespace RC::StandIn
