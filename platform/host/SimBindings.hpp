#pragma once

#include <StandIn/LogCapture.hpp>
#include <StandIn/World.hpp>

struct lua_State;

namespace Host
{
// Sets the global table Sim in L: the script's handle on the simulated game, whose types and
// objects live in world. world and log must outlive every use of L.
void InstallSim(lua_State* L, RC::StandIn::World& world, RC::StandIn::CapturingDevice& log);
} // namespace Host
