#pragma once

#include <DynamicOutput/Output.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

// Runs the mod's management server inside the calling program, on a loopback port of its own, for
// the tests, fuzz targets and benchmarks that drive it over real connections.

// Asks condition every pollInterval until it holds; false when it did not within timeout.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::steady_clock::duration timeout,
               std::chrono::steady_clock::duration pollInterval = std::chrono::milliseconds(10));

// A port that nothing listens on at the moment.
unsigned short PickFreePort();

// Sets MOD_MANAGEMENT_PORT, which the server reads once, when it is created.
void SetPortSetting(const std::string& setting);

// Whether a "/status" request on 127.0.0.1 and port gets the status reply.
bool AnswersStatus(unsigned short port);

// Creates the server with MOD_MANAGEMENT_PORT set to setting and returns once "/status" answers on
// port; throws std::runtime_error when it does not within ten seconds. The server reads its port
// once, so a program starts it at most once.
void StartServer(const std::string& setting, unsigned short port);

// StartServer on a free port; returns that port.
unsigned short StartServerOnFreePort();

// Counts the event streams that ended because their client went away, by their log lines. A stream
// notices that at its next write, or within about a second while it waits, so a caller that resets
// its stream clients (and pushes one event, to be quick) can wait here until their workers are free
// again, and none is left inside the event log when the program ends.
class StreamEndCounter : public RC::Output::OutputDevice
{
public:
    // A counter attached to the log output for the rest of the program.
    static std::shared_ptr<StreamEndCounter> Attach();

    void receive(int level, std::wstring_view text) override;

    std::uint64_t Count() const { return count.load(); }
    // Waits until more than before streams have ended; false when that did not happen in time.
    bool WaitBeyond(std::uint64_t before, std::chrono::steady_clock::duration time) const;

private:
    std::atomic<std::uint64_t> count{0};
};

// The program's one in-process server and the counter of its ended streams, started on first use.
struct SharedLoopbackServer
{
    unsigned short port;
    std::shared_ptr<StreamEndCounter> streamEnds;
};
const SharedLoopbackServer& ProcessServer();
