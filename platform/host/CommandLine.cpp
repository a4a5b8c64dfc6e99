/*
 * Turns the program's argument words into Options. Leading words that start with "--" are options,
 * and the first word that does not is the script. Every word after the script goes to the script
 * unparsed, even ones that look like options. Any malformed or unknown option throws UsageError,
 * whose text names the offending word.
 */
#include "CommandLine.hpp"

#include <charconv>
#include <string_view>
#include <tuple>
#include <utility>
#include <algorithm>

namespace Host
{
const char* const Usage = "usage: tessmark-host [--mod FILE] [--engine-version M.N] [--serve] [SCRIPT [ARG...]]";

namespace
{
[[noreturn]] void BadEngineVersion(std::string_view text)
{
    throw UsageError("--engine-version takes M.N, e.g. 4.27, not '" + std::string(text) + "'");
}

// Splits at the first dot and requires both sides to be whole, non-negative decimals with nothing
// left over. "4.27" gives {4, 27}. "4", "4.", ".27" and "4.27.1" all throw; the last fails because
// "27.1" has characters after the number.
std::pair<int, int> EngineVersion(std::string_view text)
{
    const auto number = [text](std::string_view digits) {
        int value = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size() || value < 0)
        {
            BadEngineVersion(text);
        }
        return value;
    };
    const auto dot = text.find('.');
    if (dot == std::string_view::npos)
    {
        BadEngineVersion(text);
    }
    return {number(text.substr(0, dot)), number(text.substr(dot + 1))};
}

// Returns the word after the option at i and moves i onto it, so the loop's ++i then steps past
// the value; an option as the last word throws.
const std::string& OptionValue(const std::vector<std::string>& words, std::size_t& i)
{
    if (i + 1 >= words.size())
    {
        throw UsageError(words[i] + " needs a value");
    }
    return words[++i];
}
} // namespace

Options ParseCommandLine(const std::vector<std::string>& words, const std::filesystem::path& defaultMod)
{
    Options options;
    options.mod = defaultMod;
    // Word 0 is the program name, so scanning starts at 1.
    std::size_t i = 1;
    for (; i < words.size() && words[i].starts_with("--"); ++i)
    {
        const std::string& word = words[i];
        if (word == "--mod")
        {
            options.mod = OptionValue(words, i);
        }
        else if (word == "--engine-version")
        {
            std::tie(options.engineMajor, options.engineMinor) = EngineVersion(OptionValue(words, i));
        }
        else if (word == "--serve")
        {
            options.serve = true;
        }
        else
        {
            throw UsageError("unknown option " + word);
        }
    }
    // hostWords holds the program name and every option word with its value; with no script it
    // holds all the words.
    options.hostWords.assign(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(std::min(i, words.size())));
    if (i < words.size())
    {
        options.script = words[i];
        options.scriptArgs.assign(words.begin() + static_cast<std::ptrdiff_t>(i + 1), words.end());
    }
    return options;
}
} // namespace Host
