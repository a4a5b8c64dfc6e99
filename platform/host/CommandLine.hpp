#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Host
{
struct Options
{
    std::filesystem::path mod;
    int engineMajor{5};
    int engineMinor{3};
    bool serve{false};
    std::optional<std::string> script; // none: the demo scenario
    std::vector<std::string> scriptArgs;
    std::vector<std::string> hostWords; // the words before the script, program name first
};

struct UsageError : std::invalid_argument
{
    using std::invalid_argument::invalid_argument;
};

extern const char* const Usage;

// tessmark-host [--mod FILE] [--engine-version M.N] [--serve] [SCRIPT [ARG...]]
// defaultMod is used without --mod. Throws UsageError.
Options ParseCommandLine(const std::vector<std::string>& words, const std::filesystem::path& defaultMod);
} // namespace Host
