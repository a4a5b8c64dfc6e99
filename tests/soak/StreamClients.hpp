#pragma once

#include "Findings.hpp"

#include <cstdint>

// A stream that reads from its first frame to the end of the run: every frame must follow the one
// before it, with no gap and no repetition.
void ReadOneStreamThroughout(unsigned short port, Findings& findings);

// A stream that reads some frames, drops its connection (closing or resetting it) and reconnects
// with the identifier of its last frame, over and over: every reconnect must resume with the frame
// right after that one. seed makes its choices repeatable.
void ReconnectOverAndOver(unsigned short port, Findings& findings, std::uint32_t seed);
