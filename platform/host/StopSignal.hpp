#pragma once

#include <chrono>

// SIGINT and SIGTERM ask the host to stop: the handler only raises a flag, which sleeps, the
// running script and the serve loop poll.
namespace Host
{
void InstallStopHandlers();
bool StopRequested();
// Sleeps for duration; false when a stop was asked for before it ran out.
bool SleepUnlessStopped(std::chrono::duration<double> duration);
void WaitForStop();
} // namespace Host
