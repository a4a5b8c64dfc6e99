#pragma once

#include <cstdint>

inline constexpr std::int32_t DefaultPort = 5000;

// The configured port: DefaultPort when MOD_MANAGEMENT_PORT is not set (value is null), otherwise
// the value as the Windows C runtime's atoi reads it, which is what operators of the game server know.
std::int32_t PortFromSetting(const char* value);

// The port the listener binds: the configured number modulo 65536 (0 lets the system choose).
unsigned short ListenPortFor(std::int32_t port);
