#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

// Ends the run as a crash, so that libFuzzer keeps the input that broke a property.
[[noreturn]] inline void PropertyBroken(std::string_view what)
{
    std::fprintf(stderr, "property broken: %.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
}

inline void Require(bool holds, std::string_view what)
{
    if (!holds)
    {
        PropertyBroken(what);
    }
}
