#pragma once

// The operating-system calls that the tests make themselves, for Windows and POSIX alike. Sockets
// go through Asio and the mod's own seam.

#include <cstdio>
#include <cstdlib>

namespace TestPlatform
{
#if defined(_WIN32)
inline void SetEnvironment(const char* name, const char* value) { _putenv_s(name, value); }

// A shell command whose standard output the caller reads; CloseCommand gives its exit status.
inline std::FILE* OpenCommand(const char* command) { return _popen(command, "r"); }
inline int CloseCommand(std::FILE* pipe) { return _pclose(pipe); }
#else
inline void SetEnvironment(const char* name, const char* value) { ::setenv(name, value, 1); }

inline std::FILE* OpenCommand(const char* command) { return ::popen(command, "r"); }
inline int CloseCommand(std::FILE* pipe) { return ::pclose(pipe); }
#endif
} // namespace TestPlatform
