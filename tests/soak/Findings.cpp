/*
 * Keeps the soak's fault list under a mutex and the newest sequence number seen in an atomic.
 */
#include "Findings.hpp"

namespace
{
constexpr std::size_t KeptFaults = 20;
}

void Findings::Fail(const std::string& what)
{
    const std::lock_guard lock(mutex);
    ++faultCount;
    if (faults.size() < KeptFaults)
    {
        faults.push_back(what);
    }
}

std::vector<std::string> Findings::Faults() const
{
    const std::lock_guard lock(mutex);
    return faults;
}

void Findings::Saw(std::uint64_t seq)
{
    std::uint64_t known = newest.load();
    // Only raises newest: a failed exchange reloads known, so a larger value stored meanwhile ends
    // the loop.
    while (seq > known && !newest.compare_exchange_weak(known, seq))
    {
    }
}
