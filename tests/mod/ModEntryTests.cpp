#include <mod/HookManager.hpp>
#include <mod/TessmarkMod.hpp>

#include <StandIn/Hooks.hpp>
#include <StandIn/LogCapture.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>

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
    const std::unique_ptr<void, int (*)(void*)> library(dlopen(TESSMARK_MOD_PATH, RTLD_NOW | RTLD_LOCAL), dlclose);
    ASSERT_NE(library, nullptr) << dlerror();
    using Start = RC::CppUserModBase* (*)();
    using Uninstall = void (*)(RC::CppUserModBase*);
    const auto start = reinterpret_cast<Start>(dlsym(library.get(), "start_mod"));
    const auto uninstall = reinterpret_cast<Uninstall>(dlsym(library.get(), "uninstall_mod"));
    ASSERT_NE(start, nullptr);
    ASSERT_NE(uninstall, nullptr);

    RC::CppUserModBase* mod = start();

    ASSERT_NE(mod, nullptr);
    EXPECT_EQ(mod->ModName, L"Tessmark");
    EXPECT_EQ(mod->ModVersion, L"0.1.0");
    EXPECT_EQ(mod->ModDescription, L"Mods for Halvern and Halvern dedicated server");
    EXPECT_FALSE(mod->ModAuthors.empty());
    EXPECT_THAT(log.Lines(), ElementsAre(LogLine{2, L"[Tessmark] mod loaded\n"}));
    EXPECT_TRUE(RC::StandIn::LiveHooks().empty());

    log.Clear();
    uninstall(nullptr);
    EXPECT_TRUE(log.Lines().empty());

    uninstall(mod);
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
    const std::unique_ptr<FILE, int (*)(FILE*)> nm(popen(("nm -D --defined-only " + library).c_str(), "r"), pclose);
    std::set<std::string> names;
    if (!nm)
    {
        return names;
    }
    std::string output;
    char buffer[4096];
    for (std::size_t read = 0; (read = fread(buffer, 1, sizeof buffer, nm.get())) > 0;)
    {
        output.append(buffer, read);
    }
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
    {
        names.insert(line.substr(line.rfind(' ') + 1));
    }
    return names;
}

TEST(ModLibrary, ExportsOnlyTheTwoEntryPoints)
{
    EXPECT_EQ(DefinedDynamicSymbols(TESSMARK_MOD_PATH), (std::set<std::string>{"start_mod", "uninstall_mod"}));
}
} // namespace
