#pragma once

#include <mod/EventLog.hpp>

#include <cstdint>
#include <string>

// The stream's message for one event: "id: {epoch}:{seq}\ndata: {event JSON}\n\n".
std::string EventFrame(std::uint64_t epoch, const EventRecord& record);
