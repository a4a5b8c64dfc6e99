#pragma once

// The few facilities that differ between Windows and this build's other platforms.

#include <cstdint>

#if defined(_WIN32)
#include <time.h>
#else
#include <cerrno>
#include <ctime>
#include <sys/socket.h>
#endif

namespace Portable
{
#if defined(_WIN32)
// Winsock's "connection reset by peer" and the system's "broken pipe".
inline constexpr int ConnectionResetError = 10054; // WSAECONNRESET
inline constexpr int BrokenPipeError = 109;        // ERROR_BROKEN_PIPE
// SOMAXCONN as Winsock 2 defines it: the system's maximum.
inline constexpr int ListenBacklog = 0x7fffffff;

inline std::int64_t UnixTimeSeconds() { return static_cast<std::int64_t>(_time64(nullptr)); }
#else
inline constexpr int ConnectionResetError = ECONNRESET;
inline constexpr int BrokenPipeError = EPIPE;
inline constexpr int ListenBacklog = SOMAXCONN;

inline std::int64_t UnixTimeSeconds() { return static_cast<std::int64_t>(std::time(nullptr)); }
#endif
} // namespace Portable
