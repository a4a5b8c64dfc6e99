#pragma once

// The few facilities that differ between Windows and this build's other platforms.

#include <cstdint>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <time.h>
#include <winsock2.h>
#else
#include <cerrno>
#include <ctime>
#include <poll.h>
#include <sys/socket.h>
#endif

namespace Portable
{
// WaitForSocket(socket, direction, timeoutMilliseconds) waits until the socket can receive or send
// without blocking, or has an error to report; false when the time ran out or the wait was interrupted.
enum class SocketDirection
{
    Receive,
    Send,
};

#if defined(_WIN32)
// Winsock's "connection reset by peer" and the system's "broken pipe".
inline constexpr int ConnectionResetError = 10054; // WSAECONNRESET
inline constexpr int BrokenPipeError = 109;        // ERROR_BROKEN_PIPE
// SOMAXCONN as Winsock 2 defines it: the system's maximum.
inline constexpr int ListenBacklog = 0x7fffffff;

inline std::int64_t UnixTimeSeconds() { return static_cast<std::int64_t>(_time64(nullptr)); }

using SocketHandle = SOCKET;

inline bool WaitForSocket(SocketHandle socket, SocketDirection direction, int timeoutMilliseconds)
{
    WSAPOLLFD entry{};
    entry.fd = socket;
    entry.events = static_cast<SHORT>(direction == SocketDirection::Receive ? POLLRDNORM : POLLWRNORM);
    return WSAPoll(&entry, 1, timeoutMilliseconds) > 0;
}
#else
inline constexpr int ConnectionResetError = ECONNRESET;
inline constexpr int BrokenPipeError = EPIPE;
inline constexpr int ListenBacklog = SOMAXCONN;

inline std::int64_t UnixTimeSeconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

using SocketHandle = int;

inline bool WaitForSocket(SocketHandle socket, SocketDirection direction, int timeoutMilliseconds)
{
    pollfd entry{};
    entry.fd = socket;
    entry.events = static_cast<short>(direction == SocketDirection::Receive ? POLLIN : POLLOUT);
    return poll(&entry, 1, timeoutMilliseconds) > 0;
}
#endif
} // namespace Portable
