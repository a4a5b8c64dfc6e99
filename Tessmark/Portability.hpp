#pragma once

// The few facilities that differ between Windows and this build's other platforms and that Asio
// does not already name portably.

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <time.h>
#include <winsock2.h>
#else
#include <ctime>
#include <poll.h>
#include <sys/socket.h>
#endif

namespace Portable
{
// WaitForSocket(socket, direction, timeoutMilliseconds) waits until the socket can receive or send
// without blocking, or has an error or the peer's close to report; false when the time ran out or
// the wait was interrupted.
enum class SocketDirection
{
    Receive,
    Send,
};

// The socket option that keeps a listener's port its own while still letting it bind at once after
// an earlier listener on the port has gone. On Windows SO_REUSEADDR would let a second socket bind
// a port that another is listening on, so exclusive use takes its place there. Meets Asio's
// SettableSocketOption: acceptor.set_option(Portable::ListenerAddressUse{}).
struct ListenerAddressUse
{
    int enabled = 1;

    template <class Protocol>
    int level(const Protocol&) const
    {
        return SOL_SOCKET;
    }
    template <class Protocol>
    int name(const Protocol&) const;
    template <class Protocol>
    const int* data(const Protocol&) const
    {
        return &enabled;
    }
    template <class Protocol>
    std::size_t size(const Protocol&) const
    {
        return sizeof enabled;
    }
};

#if defined(_WIN32)
template <class Protocol>
int ListenerAddressUse::name(const Protocol&) const
{
    return SO_EXCLUSIVEADDRUSE;
}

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
template <class Protocol>
int ListenerAddressUse::name(const Protocol&) const
{
    return SO_REUSEADDR;
}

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
