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
#include <windows.h>
#else
#include <ctime>
#include <poll.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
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

// LowerCurrentThreadPriority() makes the calling thread give way to the game's threads, so that a
// server thread woken on the game thread's CPU does not take that CPU from it: on Windows below
// normal priority; elsewhere the batch policy (a woken thread does not preempt) and nice 10, as the
// kernel's own time slicing otherwise still hands the CPU to a thread that slept most of the time.
// Not the lowest priority: at nice 19 the server's replies nearly stopped on a busy machine. Best
// effort: a refusal leaves the thread as it was, which still works.
inline void LowerCurrentThreadPriority();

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

inline void LowerCurrentThreadPriority() { SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL); }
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

// Linux applies both to the one thread named, not to the whole process.
inline void LowerCurrentThreadPriority()
{
    constexpr int ServerThreadNice = 10;
    const sched_param parameters{};
    sched_setscheduler(0, SCHED_BATCH, &parameters);
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), ServerThreadNice);
}
#endif
} // namespace Portable
