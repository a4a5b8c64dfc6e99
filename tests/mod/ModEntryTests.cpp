/*
 * Tests the mod's two entry points in two ways: through the built library at TESSMARK_MOD_PATH, as
 * a loader would call them, and through start_mod and uninstall_mod linked straight into the test.
 * Starting hands back a mod object with its name, version and description, and logs one load line.
 * Uninstalling a mod releases every HookManager hook with the same lines UnregisterAllHooks
 * writes, while uninstalling null logs nothing. A last test lists the library's defined dynamic
 * symbols through nm and requires the two entry points to be the only ones.
 */
#include <mod/HookManager.hpp>
#include <mod/TessmarkMod.hpp>

#include <ModLibrary.hpp>
#include <TestPlatform.hpp>

#include <StandIn/Hooks.hpp>
#include <StandIn/LogCapture.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>

// Declared here so the tests can call the entry points linked into this binary without the library
// loader.
extern "C" RC::CppUserModBase* start_mod();
extern "C" void uninstall_mod(RC::CppUserModBase* mod);

namespace
{
using RC::StandIn::LogLine;
using testing::ElementsAre;

const std::wstring CargoPath = L"/Script/Halvern.HalvernPlayerController:ServerCargoArrived";

class ModEntry : public testing::Test
{
protected:
    void SetUp() override { RC::StandIn::SetStdoutEcho(false); }

    RC::StandIn::ScopedLogCapture log;
};

// The built library itself, as the loader sees it.
TEST_F(ModEntry, LoadedLibraryAnnouncesTheModAndHandsItBack)
{
    // Throws when the library or one of its two exports is missing.
    const Host::ModLibrary library(TESSMARK_MOD_PATH);

    RC::CppUserModBase* mod = library.StartMod();

    ASSERT_NE(mod, nullptr);
    EXPECT_EQ(mod->ModName, L"Tessmark");
    EXPECT_EQ(mod->ModVersion, L"0.1.0");
    EXPECT_EQ(mod->ModDescription, L"Mods for Halvern and Halvern dedicated server");
    EXPECT_FALSE(mod->ModAuthors.empty());
    EXPECT_THAT(log.Lines(), ElementsAre(LogLine{2, L"[Tessmark] mod loaded\n"}));
    EXPECT_TRUE(RC::StandIn::LiveHooks().empty());

    log.Clear();
    // A null mod is accepted and writes no log line at all.
    library.UninstallMod(nullptr);
    EXPECT_TRUE(log.Lines().empty());

    // Releasing the mod runs the full unregistration even with no hooks registered, so the count
    // line reads 0.
    library.UninstallMod(mod);
    EXPECT_THAT(log.Lines(), ElementsAre(LogLine{1, L"Unregistering 0 hooks..."},
                                         LogLine{1, L"All hooks unregistered."}));
}

TEST_F(ModEntry, UninstallReleasesEveryHook)
{
    RC::CppUserModBase* mod = start_mod();
    HookManager::RegisterPlayerEventHook(CargoPath, "ServerCargoArrived", {});
    HookManager::RegisterPlayerEventHook(CargoPath, "ServerCargoArrived", {});
    log.Clear();

    uninstall_mod(mod);

    EXPECT_TRUE(RC::StandIn::LiveHooks().empty());
    EXPECT_THAT(log.Lines(), ElementsAre(LogLine{1, L"Unregistering 2 hooks..."},
                                         LogLine{2, L"Unregistered hook for " + CargoPath},
                                         LogLine{2, L"Unregistered hook for " + CargoPath},
                                         LogLine{1, L"All hooks unregistered."}));
}

// The library's own dynamic symbols, as nm lists them.
std::set<std::string> DefinedDynamicSymbols(const std::string& library)
{
    // The deleter closes the pipe on every return path, including the early return when nm cannot
    // start.
    const std::unique_ptr<FILE, int (*)(FILE*)> nm(
        TestPlatform::OpenCommand(("nm -D --defined-only " + library).c_str()), TestPlatform::CloseCommand);
    std::set<std::string> names;
    // If nm could not be started, the set stays empty, so the export test fails on its comparison
    // rather than here.
    if (!nm)
    {
        return names;
    }
    std::string output;
    char buffer[4096];
    // The whole output is gathered first; fread returns 0 at end of output or on error, which ends
    // the loop.
    for (std::size_t read = 0; (read = fread(buffer, 1, sizeof buffer, nm.get())) > 0;)
    {
        output.append(buffer, read);
    }
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
    {
        // The name is whatever follows the last space on each line. On a line with no space, rfind
        // gives npos, and npos + 1 wraps to 0, so the whole line is kept.
        names.insert(line.substr(line.rfind(' ') + 1));
    }
    return names;
}

TEST(ModLibrary, ExportsOnlyTheTwoEntryPoints)
{
    EXPECT_EQ(DefinedDynamicSymbols(TESSMARK_MOD_PATH), (std::set<std::string>{"start_mod", "uninstall_mod"}));
}
} // namespace
