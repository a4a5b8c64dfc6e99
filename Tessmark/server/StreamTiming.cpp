#include <server/StreamTiming.hpp>

#include <atomic>
#include <cstdint>

namespace
{
// In milliseconds, each on its own, so that a stream may start while a test sets them.
std::atomic<std::int64_t> heartbeatMilliseconds{StreamTiming{}.heartbeat.count()};
std::atomic<std::int64_t> clientCheckMilliseconds{StreamTiming{}.clientCheck.count()};
} // namespace

StreamTiming CurrentStreamTiming()
{
    return {std::chrono::milliseconds(heartbeatMilliseconds.load()), std::chrono::milliseconds(clientCheckMilliseconds.load())};
}

void SetStreamTiming(StreamTiming timing)
{
    heartbeatMilliseconds = timing.heartbeat.count();
    clientCheckMilliseconds = timing.clientCheck.count();
}
