/*
 * Tests PlayerGuid's two functions. FormatGuid turns a GUID's four 32-bit words into 32 upper-case
 * hex digits, in A, B, C, D order, with each word padded to eight digits. GetPlayerCharacterGuid
 * follows the called object's PlayerState property to the player state's CharacterGuid. The chain
 * tests build both classes in a fresh World and retype one link per case. They expect the GUID
 * only when PlayerState is an object and CharacterGuid is a guid, and nullopt in every other case.
 */
#include <mod/PlayerGuid.hpp>

#include <PlayerWorld.hpp>
#include <StandIn/World.hpp>
#include <Unreal/CoreTypes.hpp>

#include <gtest/gtest.h>

#include <bit>
#include <optional>
#include <ostream>
#include <string>

namespace
{
struct GuidText
{
    RC::Unreal::FGuid guid;
    const char* text;
};

void PrintTo(const GuidText& param, std::ostream* out)
{
    *out << param.text;
}

class FormatGuidText : public testing::TestWithParam<GuidText>
{
};

TEST_P(FormatGuidText, WritesTheFourWordsAsUpperCaseHexInMemoryOrder)
{
    const auto& [guid, text] = GetParam();
    EXPECT_EQ(FormatGuid(guid.A, guid.B, guid.C, guid.D), text);
}

// Padding shows in the last case: C = 0x0000FFFF is written as 0000FFFF and D = 0xA as 0000000A,
// never shortened.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatGuidText,
    testing::Values(GuidText{{0, 0, 0, 0}, "00000000000000000000000000000000"},
                    GuidText{{0x01234567, 0x89ABCDEF, 0x0000000F, 0xF0000000}, "0123456789ABCDEF0000000FF0000000"},
                    GuidText{{0xFFFFFFFF, 0x00010000, 0x0000FFFF, 0x0000000A}, "FFFFFFFF000100000000FFFF0000000A"}));

// The player's chain with one link of another kind: no GUID, and nothing read from that link.
struct GuidChain
{
    const char* name;
    const wchar_t* playerState;   // the controller's "PlayerState" kind
    const wchar_t* characterGuid; // the player state's "CharacterGuid" kind
    std::optional<std::string> guid;
};

void PrintTo(const GuidChain& chain, std::ostream* out)
{
    *out << chain.name;
}

class PlayerGuidChain : public testing::TestWithParam<GuidChain>
{
};

TEST_P(PlayerGuidChain, GivesTheGuidOnlyThroughLinksOfTheirKind)
{
    const GuidChain& chain = GetParam();
    RC::StandIn::World world;
    using std::wstring_view;
    auto* stateClass = world.DefineClass(
        L"HalvernPlayerState", Retyped(HalvernFields(L"HalvernPlayerState"), L"CharacterGuid", chain.characterGuid));
    auto* controllerClass = world.DefineClass(
        L"HalvernPlayerController",
        Retyped(Only(HalvernFields(L"HalvernPlayerController"), {L"PlayerState"}), L"PlayerState", chain.playerState));
    // The stored value follows the field's kind: a GUID when CharacterGuid is a guid, otherwise a
    // plain number of that kind.
    const bool guidKind = wstring_view(chain.characterGuid) == L"guid";
    const RC::StandIn::Value guid =
        guidKind ? RC::StandIn::Value(RC::Unreal::FGuid{1, 2, 3, 4}) : RC::StandIn::Value(0x7FFF'0001);
    auto* state = world.NewObject(stateClass, {{L"CharacterGuid", guid}});
    // A number that holds the state's address: read as an object pointer, it would lead to the GUID.
    const RC::StandIn::Value stateLink =
        wstring_view(chain.playerState) == L"object" ? RC::StandIn::Value(state)
                                                     : RC::StandIn::Value(std::bit_cast<RC::Unreal::int64>(state));
    // PlayerState holds either the state object or that same address as a number, depending on the
    // case's kind.
    auto* controller = world.NewObject(controllerClass, {{L"PlayerState", stateLink}});
    // The lookup takes the call's context, whose object is the controller, just as a hooked call
    // would pass it.
    RC::StandIn::Call call(world, controller, world.DefineFunction(L"/Script/Test.Controller:Act", {}), {});

    // AsDefined gives the words 1, 2, 3, 4 formatted as 00000001000000020000000300000004; every
    // other case gives nullopt.
    EXPECT_EQ(GetPlayerCharacterGuid(call.Context()), chain.guid);
}

INSTANTIATE_TEST_SUITE_P(
    Links, PlayerGuidChain,
    testing::Values(GuidChain{"AsDefined", L"object", L"guid", "00000001000000020000000300000004"},
                    GuidChain{"PlayerStateAsNumber", L"int64", L"guid", std::nullopt},
                    GuidChain{"CharacterGuidAsNumber", L"object", L"int32", std::nullopt},
                    GuidChain{"CharacterGuidAsInt64", L"object", L"int64", std::nullopt}),
    [](const testing::TestParamInfo<GuidChain>& param) { return std::string(param.param.name); });
} // namespace
