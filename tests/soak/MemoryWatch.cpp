/*
 * Samples the host process's resident memory from its /proc status file until the run ends, then
 * compares the peaks of two windows of those samples. Sample fills the vector that Judge reads,
 * and neither takes a lock, so Sample has to have returned before Judge is called.
 */
#include "MemoryWatch.hpp"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

namespace
{
constexpr auto SampleInterval = std::chrono::milliseconds(500);
constexpr std::uint64_t AllowedGrowthKiB = 8 * 1024;

// The VmRSS line's value, in KiB; 0 when the process is gone.
std::uint64_t ResidentKiB(const std::string& statusPath)
{
    std::ifstream status(statusPath);
    std::string key;
    // Reads whitespace-separated tokens until the VmRSS key; the number after it is in kB. A file
    // that cannot be opened ends the loop at once and yields 0.
    while (status >> key)
    {
        if (key == "VmRSS:")
        {
            std::uint64_t kib = 0;
            status >> kib;
            return kib;
        }
    }
    return 0;
}

std::uint64_t PeakOf(const std::vector<std::uint64_t>& samples, std::size_t fromPercent, std::size_t toPercent)
{
    // With 40 samples, 30 to 50 percent is indices 12 to 19, and 80 to 100 is 32 to 39; a window
    // that rounds to nothing gives 0.
    const auto from = samples.begin() + static_cast<std::ptrdiff_t>(samples.size() * fromPercent / 100);
    const auto to = samples.begin() + static_cast<std::ptrdiff_t>(samples.size() * toPercent / 100);
    return from < to ? *std::max_element(from, to) : 0;
}
} // namespace

void MemoryWatch::Sample(Findings& findings)
{
    while (!findings.TimeIsUp())
    {
        const std::uint64_t kib = ResidentKiB(statusPath);
        if (kib == 0)
        {
            findings.Fail("memory: cannot read " + statusPath + ": the host is gone");
            return;
        }
        residentKiB.push_back(kib);
        std::this_thread::sleep_for(SampleInterval);
    }
}

std::string MemoryWatch::Judge(Findings& findings) const
{
    // Ten samples at 500 ms each are five seconds of run.
    if (residentKiB.size() < 10)
    {
        findings.Fail("memory: too few samples to judge (" + std::to_string(residentKiB.size()) + ")");
        return "memory: not judged";
    }
    const std::uint64_t settled = PeakOf(residentKiB, 30, 50);
    const std::uint64_t late = PeakOf(residentKiB, 80, 100);
    // A settled peak of 120000 KiB allows 12000 KiB of growth; one of 50000 KiB gets the floor of
    // 8192.
    const std::uint64_t allowed = std::max(AllowedGrowthKiB, settled / 10);
    const std::string summary = "memory: resident " + std::to_string(residentKiB.front()) + " KiB at the start, peak " +
                                std::to_string(settled) + " KiB at 30-50% of the run, peak " + std::to_string(late) +
                                " KiB in its last fifth";
    if (late > settled + allowed)
    {
        findings.Fail("memory still growing: " + summary);
    }
    return summary;
}
