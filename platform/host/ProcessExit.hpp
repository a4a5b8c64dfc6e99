#pragma once

namespace Host
{
// Ends the process as the game's does: the mod's server threads are never stopped, so its
// static objects must not be destroyed under them (a plain exit on Linux would do so while
// they still wait on the event log). Flushes the output and, in AddressSanitizer builds, runs
// the leak check that exit would have run, then ends without running static destructors.
[[noreturn]] void EndProcess(int status);
} // namespace Host
