#pragma once

#include <mod/EventLog.hpp>
#include <mod/HookManager.hpp>

#include <PlayerWorld.hpp>
#include <StandIn/LogCapture.hpp>
#include <StandIn/World.hpp>
#include <Unreal/CoreTypes.hpp>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

inline constexpr RC::Unreal::FGuid PlayerGuid{0xDEADBEEF, 0x00010002, 0xA0B0C0D0, 0x12345678};
inline constexpr std::string_view PlayerGuidText = "DEADBEEF00010002A0B0C0D012345678";

// JSON text in the serializer's own form (member order kept), so that the text of an expected
// value compares equal to the serialized actual one, doubles included.
inline std::string Json(std::string_view text)
{
    return boost::json::serialize(boost::json::parse(text));
}

// The serialized data object {"CharacterGuid": <the player's>, members...}.
inline std::string DataWith(std::string_view members)
{
    std::string text = "{\"CharacterGuid\":\"" + std::string(PlayerGuidText) + "\"";
    if (!members.empty())
    {
        text += ",";
        text += members;
    }
    return Json(text + "}");
}

// The member names of object, in order.
inline std::vector<std::string> Keys(const boost::json::object& object)
{
    std::vector<std::string> keys;
    for (const auto& member : object)
    {
        keys.emplace_back(member.key());
    }
    return keys;
}

// The money struct's fields with a "RawAmount" before the game's: its "BaseValue" does not lie
// at its start, so readers that take the first 8 bytes and readers that look up "BaseValue" give
// different amounts.
inline RC::StandIn::FieldList MoneyFields()
{
    return Joined({{L"RawAmount", L"int64"}}, HalvernFields(L"Money"));
}

// Names a parameterised case after its param's "name" member.
struct CaseName
{
    template <typename Param>
    std::string operator()(const testing::TestParamInfo<Param>& testCase) const
    {
        return testCase.param.name;
    }
};

// Runs hooked calls of one player-controller function through the capture callback, with the
// extractor under test, and reads back the stored event and the lines logged.
class ExtractorTest : public testing::Test
{
protected:
    void SetUp() override { RC::StandIn::SetStdoutEcho(false); }

    void TearDown() override
    {
        HookManager::UnregisterAllHooks();
        RC::Unreal::Version::Major = savedMajor;
        RC::Unreal::Version::Minor = savedMinor;
    }

    // Defines the function named eventName with params and hooks it with extractor.
    void Hook(const std::string& eventName, const RC::StandIn::FieldList& params, EventExtractor extractor)
    {
        event = eventName;
        path = RC::StandIn::HalvernFunctionPath(WideEvent());
        world.DefineFunction(path, params);
        HookManager::RegisterPlayerEventHook(path, event, std::move(extractor));
    }

    // The same with the game's own parameters of that function.
    void Hook(const std::string& eventName, EventExtractor extractor)
    {
        Hook(eventName, HalvernParams(eventName), std::move(extractor));
    }

    // Redefines the hooked function, e.g. after the engine version changed the vector layout.
    void Redefine(const RC::StandIn::FieldList& params) { world.DefineFunction(path, params); }
    // The same with the game's own parameters.
    void Redefine() { Redefine(HalvernParams(event)); }

    // Calls the hooked function on self (a new player when null); the stored event's data, or
    // nothing when the event was dropped.
    std::optional<boost::json::object> Run(const RC::StandIn::StructValue& args,
                                           RC::StandIn::CallMode mode = RC::StandIn::CallMode::Native,
                                           RC::Unreal::UObject* self = nullptr)
    {
        const auto before = EventLog::GetInstance().Since(0);
        const std::uint64_t last = before.empty() ? 0 : before.back().seq;
        log.Clear();
        world.CallHooked(self != nullptr ? self : world.NewPlayer(PlayerGuid), path, args, mode);
        const auto stored = EventLog::GetInstance().Since(last);
        if (stored.empty())
        {
            return std::nullopt;
        }
        EXPECT_EQ(stored.size(), 1U);
        return stored.back().Copy().at("data").as_object();
    }

    // The serialized data of a stored event, or "dropped".
    std::string RunText(const RC::StandIn::StructValue& args,
                        RC::StandIn::CallMode mode = RC::StandIn::CallMode::Native)
    {
        const auto data = Run(args, mode);
        return data ? boost::json::serialize(*data) : "dropped";
    }

    // The lines of the last call after the capture callback's "Start of hook" line.
    std::vector<RC::StandIn::LogLine> Lines() const
    {
        auto lines = log.Lines();
        EXPECT_FALSE(lines.empty());
        if (!lines.empty())
        {
            EXPECT_EQ(lines.front().text, L"Start of hook " + WideEvent());
            lines.erase(lines.begin());
        }
        return lines;
    }

    // The capture callback's line for a dropped event.
    RC::StandIn::LogLine DropLine() const
    {
        return {2, L"Data extraction failed or was aborted for hook " + WideEvent()};
    }

    // The capture callback's line for an exception from the extractor.
    RC::StandIn::LogLine ExceptionLine(std::wstring_view what) const
    {
        return {4, L"Exception in data extractor for hook " + WideEvent() + L": " + std::wstring(what)};
    }

    // The money struct of MoneyFields.
    RC::Unreal::UScriptStruct* Money() { return StructOnce(L"Money", MoneyFields()); }

    // The same money struct without "BaseValue".
    RC::Unreal::UScriptStruct* BareMoney() { return StructOnce(L"BareMoney", Without(MoneyFields(), {L"BaseValue"})); }

    static void SetEngineVersion(int major, int minor)
    {
        RC::Unreal::Version::Major = major;
        RC::Unreal::Version::Minor = minor;
    }

    std::wstring WideEvent() const { return {event.begin(), event.end()}; }

    PlayerWorld world;
    RC::StandIn::ScopedLogCapture log;
    std::string event;
    std::wstring path;

private:
    RC::Unreal::UScriptStruct* StructOnce(std::wstring_view name, const RC::StandIn::FieldList& fields)
    {
        if (auto* type = world.FindStruct(name))
        {
            return type;
        }
        return world.DefineStruct(name, fields);
    }

    int savedMajor{RC::Unreal::Version::Major};
    int savedMinor{RC::Unreal::Version::Minor};
};
