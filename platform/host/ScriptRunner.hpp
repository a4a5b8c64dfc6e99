#pragma once

#include <string>
#include <vector>

struct lua_State;

namespace Host
{
enum class ScriptOutcome
{
    Finished,
    Stopped, // a stop signal ended it
    Failed,  // its error and traceback went to standard error
};

struct ScriptInvocation
{
    std::string path;
    std::vector<std::string> args;
    std::vector<std::string> hostWords; // the command line before the script: arg's negative indices
};

// Runs the script as the lua interpreter does: a global arg, the arguments also as the chunk's
// varargs, and a message handler that adds the traceback.
ScriptOutcome RunScript(lua_State* L, const ScriptInvocation& invocation);

// The error value that unwinds a script when a stop was asked for.
void PushStopError(lua_State* L);
} // namespace Host
