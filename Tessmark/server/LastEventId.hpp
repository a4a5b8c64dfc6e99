#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// What a reconnecting stream client's "Last-Event-ID" names: "epoch:seq", or a bare "seq".
struct LastEventId
{
    // The epoch read before any failure; 0 when there is none or it could not be read.
    std::uint64_t epoch = 0;
    // Empty when the value could not be read as a whole.
    std::optional<std::uint64_t> seq;
};

LastEventId ParseLastEventId(std::string_view value);
