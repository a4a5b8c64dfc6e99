#pragma once

#include "Simulation.hpp"

#include <StandIn/LogCapture.hpp>

struct lua_State;

namespace Host
{
// Sets the global table Sim in L: the script's handle on the simulated game. simulation and
// log must outlive every use of L.
void InstallSim(lua_State* L, Simulation& simulation, RC::StandIn::CapturingDevice& log);
} // namespace Host
