#pragma once

#include <chrono>

// How a waiting event stream spends its time: a heartbeat comment once `heartbeat` has passed on
// the steady clock since its last message, and a look at its client every `clientCheck` between,
// so that a client that left gives back its place. Tests shorten both before they open a stream;
// a stream reads them when it starts.
struct StreamTiming
{
    std::chrono::milliseconds heartbeat{30'000};
    std::chrono::milliseconds clientCheck{1'000};
};

StreamTiming CurrentStreamTiming();
void SetStreamTiming(StreamTiming timing);
