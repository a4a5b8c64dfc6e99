// tessmark-host: loads the mod as the loader does, runs a script (or the demo scenario) against
// the simulated game, and uninstalls the mod when the script ends or a stop signal arrives.
#include "CommandLine.hpp"
#include "ExecutableDirectory.hpp"
#include "LuaStates.hpp"
#include "ModLibrary.hpp"
#include "ProcessExit.hpp"
#include "ScriptRunner.hpp"
#include "SimBindings.hpp"
#include "StopSignal.hpp"

#include <StandIn/HalvernWorld.hpp>
#include <StandIn/LogCapture.hpp>
#include <Unreal/CoreTypes.hpp>

#include <cstdio>
#include <exception>
#include <memory>

namespace
{
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

Host::ScriptInvocation Invocation(const Host::Options& options, const std::filesystem::path& programDirectory)
{
    const std::string path =
        options.script ? *options.script : (programDirectory / "scenarios" / "demo.lua").string();
    return {path, options.scriptArgs, options.hostWords};
}

int Run(const Host::Options& options, const std::filesystem::path& programDirectory,
        RC::StandIn::CapturingDevice& log)
{
    // Dropped in reverse: the mod is uninstalled first, then the Lua states close, then the world goes.
    RC::StandIn::World world;
    RC::StandIn::Define(world, RC::StandIn::HalvernWorld());
    const Host::ModLibrary library(options.mod);
    Host::LuaStates states;
    const Host::InstalledMod mod(library);

    mod->on_unreal_init();
    std::vector<RC::LuaMadeSimple::Lua*> hookStates;
    mod->on_lua_start(states.First(), states.Second(), states.Third(), hookStates);

    Host::InstallSim(states.First().get_lua_state(), world, log);
    const auto outcome = Host::RunScript(states.First().get_lua_state(), Invocation(options, programDirectory));
    if (outcome == Host::ScriptOutcome::Finished && options.serve)
    {
        Host::WaitForStop();
    }
    return outcome == Host::ScriptOutcome::Failed ? ExitFailure : 0;
}

int HostMain(int argc, char** argv)
{
    const std::vector<std::string> words(argv, argv + argc);
    const auto programDirectory = Host::ExecutableDirectory();
    Host::Options options;
    try
    {
        options = Host::ParseCommandLine(words, programDirectory / Host::DefaultModFileName);
    }
    catch (const Host::UsageError& error)
    {
        std::fprintf(stderr, "tessmark-host: %s\n%s\n", error.what(), Host::Usage);
        return ExitUsage;
    }

    // Script output and log lines show up at once also when piped or redirected.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    Host::InstallStopHandlers();
    // Fixed before anything is defined: the version decides the layout of vectors.
    RC::Unreal::Version::Major = options.engineMajor;
    RC::Unreal::Version::Minor = options.engineMinor;

    const auto log = std::make_shared<RC::StandIn::CapturingDevice>();
    RC::StandIn::AttachDevice(log);
    int status = ExitFailure;
    try
    {
        status = Run(options, programDirectory, *log);
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "tessmark-host: %s\n", error.what());
    }
    RC::StandIn::DetachDevice(log);
    return status;
}
} // namespace

int main(int argc, char** argv)
{
    // Everything the host made is released by now, so the leak check sees only true leaks.
    Host::EndProcess(HostMain(argc, argv));
}
