#pragma once

#include "Simulation.hpp"

namespace Host
{
// The game's structs, classes and the sixteen player-controller functions that the mod hooks,
// with the fields and parameters its event extractors read.
void DefineHalvernWorld(Simulation& simulation);
} // namespace Host
