#pragma once

#include "Findings.hpp"

#include <cstdint>

// Polls "/events" and "/events?since=" with numbers around the newest seen, as fast as the server
// answers: every reply must be 200 with a body of its stated length holding events numbered one
// after the other, all after the number asked for.
void PollEvents(unsigned short port, Findings& findings, std::uint32_t seed);

// Opens connections that send nothing, or half a request line, and keeps each until the server
// closes it or twelve seconds have passed; one at a time.
void HoldIdleConnections(unsigned short port, Findings& findings, std::uint32_t seed);

// True when "/status" answers with its message.
bool AnswersStatus(unsigned short port);
