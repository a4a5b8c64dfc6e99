#pragma once

#include "Findings.hpp"

#include <cstdint>
#include <string>
#include <vector>

// The resident memory of the host, sampled twice a second for the whole run.
class MemoryWatch
{
public:
    explicit MemoryWatch(int pid) : statusPath("/proc/" + std::to_string(pid) + "/status") {}

    // Samples until the run's end; a process that cannot be read is a fault.
    void Sample(Findings& findings);

    // Whether the memory has stopped growing: the peak of the last fifth of the run may exceed the
    // peak of the window from 30 to 50 percent of it (when the log has long been full) by at most
    // 8 MiB or a tenth, whichever is more. Adds a fault otherwise; returns a one-line summary.
    std::string Judge(Findings& findings) const;

private:
    std::string statusPath;
    std::vector<std::uint64_t> residentKiB;
};
