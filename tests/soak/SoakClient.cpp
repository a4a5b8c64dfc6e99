// The soak's clients, run against a host that pushes bursts of events: one stream reading
// throughout, one stream that drops and resumes over and over, two pollers and idle connections,
// while the host's resident memory is sampled. At the end the host must still answer "/status".
//
//   tessmark-soak-client PORT SECONDS HOST_PID [SEED]
//
// Exits 0 when nothing was found wrong, 1 with the faults listed otherwise, 2 on a usage error.
#include "Findings.hpp"
#include "MemoryWatch.hpp"
#include "Pollers.hpp"
#include "StreamClients.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 4 || argc > 5)
    {
        std::fprintf(stderr, "usage: tessmark-soak-client PORT SECONDS HOST_PID [SEED]\n");
        return 2;
    }
    const auto port = static_cast<unsigned short>(std::strtoul(argv[1], nullptr, 10));
    const auto runSeconds = std::strtoll(argv[2], nullptr, 10);
    const auto pid = static_cast<int>(std::strtol(argv[3], nullptr, 10));
    const auto seed = static_cast<std::uint32_t>(argc == 5 ? std::strtoul(argv[4], nullptr, 10) : 1);
    if (port == 0 || runSeconds < 20 || pid <= 0)
    {
        std::fprintf(stderr, "tessmark-soak-client: needs a port, at least 20 seconds and the host's process id\n");
        return 2;
    }

    Findings findings{std::chrono::seconds{runSeconds}};
    MemoryWatch memory(pid);
    std::vector<std::thread> clients;
    clients.emplace_back([&] { ReadOneStreamThroughout(port, findings); });
    clients.emplace_back([&] { ReconnectOverAndOver(port, findings, seed); });
    clients.emplace_back([&] { PollEvents(port, findings, seed + 1); });
    clients.emplace_back([&] { PollEvents(port, findings, seed + 2); });
    clients.emplace_back([&] { HoldIdleConnections(port, findings, seed + 3); });
    clients.emplace_back([&] { memory.Sample(findings); });
    for (std::thread& client : clients)
    {
        client.join();
    }

    const std::string memorySummary = memory.Judge(findings);
    if (!AnswersStatus(port))
    {
        findings.Fail("the host does not answer /status at the end");
    }
    std::printf("soak: %llu stream frames, %llu reconnects, %llu polls, "
                "%llu idle connections, newest event %llu\n%s\n",
                static_cast<unsigned long long>(findings.streamFrames.load()),
                static_cast<unsigned long long>(findings.reconnects.load()),
                static_cast<unsigned long long>(findings.polls.load()),
                static_cast<unsigned long long>(findings.idleConnections.load()),
                static_cast<unsigned long long>(findings.Newest()), memorySummary.c_str());
    if (findings.FaultCount() == 0)
    {
        std::printf("soak: no faults\n");
        return 0;
    }
    std::printf("soak: %llu faults, the first ones:\n", static_cast<unsigned long long>(findings.FaultCount()));
    for (const std::string& fault : findings.Faults())
    {
        std::printf("  %s\n", fault.c_str());
    }
    return 1;
}
