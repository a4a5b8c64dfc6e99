#pragma once

// The few facilities that differ between Windows and this build's other platforms and that Asio
// does not already name portably.

#include <atomic>
#include <chrono>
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
#include <climits>
#include <ctime>
#include <linux/futex.h>
#include <poll.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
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

// WaitWhileEqual(word, expected, deadline) sleeps while word holds expected, until a thread calls
// WakeAllWaiting(word) or the steady clock reaches deadline (time_point::max(): no deadline). It
// may return earlier, so the caller looks again at what it waits for. WakeAllWaiting wakes every
// thread that sleeps on word; it is a system call, so callers make it only when someone sleeps.
using WaitClock = std::chrono::steady_clock;
inline void WaitWhileEqual(const std::atomic<std::uint32_t>& word, std::uint32_t expected, WaitClock::time_point deadline);
inline void WakeAllWaiting(std::atomic<std::uint32_t>& word);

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

// WaitOnAddress takes a time-out in milliseconds rather than a deadline; it is rounded up.
inline void WaitWhileEqual(const std::atomic<std::uint32_t>& word, std::uint32_t expected, WaitClock::time_point deadline)
{
    DWORD milliseconds = INFINITE;
    if (deadline != WaitClock::time_point::max())
    {
        const auto now = WaitClock::now();
        if (deadline <= now)
        {
            return;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
        milliseconds = left < static_cast<long long>(INFINITE) ? static_cast<DWORD>(left) : INFINITE - 1;
    }
    WaitOnAddress(const_cast<std::atomic<std::uint32_t>*>(&word), &expected, sizeof expected, milliseconds);
}

inline void WakeAllWaiting(std::atomic<std::uint32_t>& word) { WakeByAddressAll(&word); }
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

// A private futex. The steady clock is CLOCK_MONOTONIC, the clock of FUTEX_WAIT_BITSET's absolute
// time-out.
inline void WaitWhileEqual(const std::atomic<std::uint32_t>& word, std::uint32_t expected, WaitClock::time_point deadline)
{
    static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) && std::atomic<std::uint32_t>::is_always_lock_free);
    timespec until{};
    const timespec* limit = nullptr;
    if (deadline != WaitClock::time_point::max())
    {
        const auto sinceStart = deadline.time_since_epoch();
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(sinceStart);
        until.tv_sec = static_cast<time_t>(seconds.count());
        until.tv_nsec = static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(sinceStart - seconds).count());
        limit = &until;
    }
    syscall(SYS_futex, &word, FUTEX_WAIT_BITSET_PRIVATE, expected, limit, nullptr, FUTEX_BITSET_MATCH_ANY);
}

inline void WakeAllWaiting(std::atomic<std::uint32_t>& word)
{
    syscall(SYS_futex, &word, FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}
#endif
} // namespace Portable
