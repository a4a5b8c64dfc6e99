/*
 * Tests AddPoliceSuspect, the Lua function that appends one suspect (a character and its location)
 * to a police object's Net_Suspects array, by calling it through a fresh Lua state against a test
 * world built from field lists. The PoliceSuspect fixture registers the function and captures log
 * lines. Three parameterised suites build on it: one checks that exactly one location vector is
 * copied under several engine versions, one that a broken array description is refused without
 * touching the array, and one that members whose kind changed are left unwritten. Each case checks
 * the boolean result, the exact sequence of log lines and raw bytes of the array.
 */
#include <extractors/LuaFunctions.hpp>

#include <LuaMadeSimple/LuaMadeSimple.hpp>
#include <PlayerWorld.hpp>
#include <StandIn/LogCapture.hpp>
#include <StandIn/LuaObjects.hpp>
#include <StandIn/World.hpp>
#include <Unreal/FProperty.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <lua.hpp>

#include <array>
#include <cstddef>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace
{
using namespace RC::Unreal;
using RC::StandIn::LogLine;
using RC::StandIn::StructValue;
using RC::StandIn::Value;
using RC::StandIn::Vector3;

// Fixes the engine version before any type is defined, since it decides the vector layout.
struct EngineVersion
{
    // Saves the current Version::Major and Version::Minor before overwriting them, so the
    // destructor can put them back and later tests see the version they started with.
    EngineVersion(int major, int minor) : SavedMajor(Version::Major), SavedMinor(Version::Minor)
    {
        Version::Major = major;
        Version::Minor = minor;
    }
    ~EngineVersion()
    {
        Version::Major = SavedMajor;
        Version::Minor = SavedMinor;
    }
    // Copying is deleted so each saved version is restored exactly once, by the object that saved
    // it.
    EngineVersion(const EngineVersion&) = delete;
    EngineVersion& operator=(const EngineVersion&) = delete;

    int SavedMajor;
    int SavedMinor;
};

// A police world whose suspect type has a guard member right after the location, and whose
// characters carry a marker right after theirs: a copy of more than one vector shows in the guard.
struct SuspectWorld : RC::StandIn::World
{
    SuspectWorld()
    {
        // The Guard is an int64 joined after the usual suspect members, so a write from
        // LastSeenLocation longer than one vector lands in it, while a fresh element holds zero
        // there.
        DefineStruct(L"PoliceSuspect", Joined(HalvernFields(L"PoliceSuspect"), {{L"Guard", L"int64"}}));
        PoliceClass = DefineClass(L"PoliceObject", HalvernFields(L"PoliceObject"));
        // Marker follows RelativeLocation and NewCharacter sets it to -1, so a copy that reads
        // past the character's vector brings non-zero bytes into the suspect's Guard.
        CharacterClass = DefineClass(L"Character", Joined(HalvernFields(L"Character"), {{L"Marker", L"int64"}}));
    }

    UObject* NewCharacter(Vector3 location)
    {
        return NewObject(CharacterClass, {{L"RelativeLocation", location}, {L"Marker", Value(int64{-1})}});
    }

    // Returns the police class's Net_Suspects as an array property; the refusal tests use it to
    // reach and alter the element description in place.
    FArrayProperty& Suspects() const
    {
        return *static_cast<FArrayProperty*>(PoliceClass->GetPropertyByNameInChain(L"Net_Suspects"));
    }

    UClass* PoliceClass;
    UClass* CharacterClass;
};

class PoliceSuspect : public testing::Test
{
protected:
    // Each fixture owns a new Lua state, closed by lua_close through the unique_ptr deleter, with
    // AddPoliceSuspect registered as a global.
    PoliceSuspect() : State(luaL_newstate(), lua_close)
    {
        RC::StandIn::SetStdoutEcho(false);
        RC::LuaMadeSimple::Lua(State.get()).register_function("AddPoliceSuspect", AddPoliceSuspect);
    }

    // Calls the function as a script would; its boolean result.
    bool Call(UObject* police, UObject* character)
    {
        lua_State* L = State.get();
        lua_getglobal(L, "AddPoliceSuspect");
        RC::StandIn::PushObject(L, police);
        RC::StandIn::PushObject(L, character);
        // A Lua error counts as a test failure and prints the error message from the stack top,
        // yet the call still goes on to read that top value as its boolean.
        EXPECT_EQ(lua_pcall(L, 2, 1, 0), LUA_OK) << lua_tostring(L, -1);
        const bool result = lua_toboolean(L, -1) != 0;
        // Empties the stack so each call starts from the same state.
        lua_settop(L, 0);
        return result;
    }

    // Declared before Log, so the log capture is destroyed first and the Lua state after it.
    std::unique_ptr<lua_State, void (*)(lua_State*)> State;
    RC::StandIn::ScopedLogCapture Log;
};

// Finds a struct member by name with a linear scan, returning the first match; with no match it
// throws std::out_of_range, which gtest reports as a failure of the running test.
const Value& Field(const StructValue& value, std::wstring_view name)
{
    for (const auto& [fieldName, fieldValue] : value)
    {
        if (fieldName == name)
        {
            return fieldValue;
        }
    }
    throw std::out_of_range("no field");
}

struct VersionCase
{
    int major;
    int minor;
};

class PoliceSuspectOnEngine : public PoliceSuspect, public testing::WithParamInterface<VersionCase>
{
};

TEST_P(PoliceSuspectOnEngine, CopiesExactlyOneVectorOfTheRunningLayout)
{
    // Created before the world so the world's types are defined with this version's vector layout;
    // as the last local destroyed, it restores the prior version after the world is gone.
    const EngineVersion version(GetParam().major, GetParam().minor);
    SuspectWorld world;
    UObject* police = world.NewObject(world.PoliceClass);
    // All three components are exactly representable in float and double, so the comparison holds
    // whichever precision the chosen layout uses.
    const Vector3 location{1.5, -2.25, 1024};
    UObject* character = world.NewCharacter(location);

    ASSERT_TRUE(Call(police, character));

    const auto suspects = std::get<RC::StandIn::ArrayValue>(world.Get(police, L"Net_Suspects").data);
    ASSERT_EQ(suspects.size(), 1u);
    const auto& suspect = std::get<StructValue>(suspects[0].data);
    EXPECT_EQ(std::get<UObject*>(Field(suspect, L"Character").data), character);
    EXPECT_EQ(std::get<Vector3>(Field(suspect, L"LastSeenLocation").data), location);
    // A copy past one vector would bring the character's Marker, -1, into Guard, so a zero Guard
    // shows exactly one vector was copied.
    EXPECT_EQ(std::get<int64>(Field(suspect, L"Guard").data), 0) << "more than one vector was copied";
}

// Runs the test for 4.27, 5.0 and 5.3; the name generator turns each into UE4_27, UE5_0 and UE5_3.
INSTANTIATE_TEST_SUITE_P(Versions, PoliceSuspectOnEngine,
                         testing::Values(VersionCase{4, 27}, VersionCase{5, 0}, VersionCase{5, 3}),
                         [](const testing::TestParamInfo<VersionCase>& param) {
                             return "UE" + std::to_string(param.param.major) + "_" + std::to_string(param.param.minor);
                         });

// Ways the suspect array's description can be broken, with the warning each one gives.
struct BrokenDescription
{
    const char* name;
    // Alters the suspects property in place; the test saves the inner property and its struct
    // beforehand and puts both back after the call.
    void (*breakIt)(FArrayProperty& suspects);
    const wchar_t* warning;
};

class PoliceSuspectRefused : public PoliceSuspect, public testing::WithParamInterface<BrokenDescription>
{
};

TEST_P(PoliceSuspectRefused, LeavesTheArrayAsItWas)
{
    SuspectWorld world;
    UObject* character = world.NewCharacter({1, 2, 3});
    // The police starts with one suspect already present, so an unchanged header and a count of
    // one show the refused call added nothing.
    const RC::StandIn::ArrayValue oneSuspect{StructValue{{L"Character", character}}};
    UObject* police = world.NewObject(world.PoliceClass, {{L"Net_Suspects", oneSuspect}});
    // The TArray inside the police object, found at the property's offset; its header bytes are
    // copied before the call and compared after it.
    std::byte* arrayAddress = reinterpret_cast<std::byte*>(police) + world.Suspects().GetOffset_Internal();
    std::array<std::byte, sizeof(TArray<std::byte>)> before{};
    std::memcpy(before.data(), arrayAddress, before.size());
    auto* element = static_cast<FStructProperty*>(world.Suspects().GetInner());
    // Both the inner property and its struct are saved before breakIt, since the cases null one or
    // the other.
    FProperty* savedInner = element;
    UScriptStruct* savedStruct = element->GetStruct().Get();
    GetParam().breakIt(world.Suspects());
    // Drops the lines logged while building the world, so only those of the call are compared.
    Log.Clear();

    const bool added = Call(police, character);

    // Mend the description before looking, so that the world can read and free the array.
    world.Suspects().GetInner() = savedInner;
    element->GetStruct() = savedStruct;
    EXPECT_FALSE(added);
    // The refusal must be the third line, at level 3, with no line after it.
    EXPECT_THAT(Log.Lines(), testing::ElementsAre(LogLine{2, L"AddPoliceSuspect: entered\n"},
                                                  LogLine{2, L"AddPoliceSuspect: getting args\n"},
                                                  LogLine{3, GetParam().warning}));
    EXPECT_EQ(std::memcmp(before.data(), arrayAddress, before.size()), 0) << "the array header changed";
    // ArrayInfo must still report (1, 1) for the single suspect set up before the call.
    EXPECT_EQ(world.ArrayInfo(police, L"Net_Suspects"), std::make_pair(1, 1));
}

INSTANTIATE_TEST_SUITE_P(
    Descriptions, PoliceSuspectRefused,
    testing::Values(BrokenDescription{"NoInnerProperty",
                                      [](FArrayProperty& suspects) {
                                          suspects.GetInner() = nullptr;
                                      },
                                      L"AddPoliceSuspect: inner property is null\n"},
                    BrokenDescription{"NoStructType",
                                      [](FArrayProperty& suspects) {
                                          // Keeps the inner property but clears the struct it
                                          // points to; the cast holds because the intact
                                          // description is a struct property.
                                          static_cast<FStructProperty*>(suspects.GetInner())->GetStruct() = nullptr;
                                      },
                                      L"AddPoliceSuspect: inner struct is null\n"}),
    [](const testing::TestParamInfo<BrokenDescription>& param) { return std::string(param.param.name); });

// A suspect list, a suspect member or a character member whose kind a game update changed: the
// list gives false with the warning of the description it lacks, a member is left unwritten.
struct ChangedLayout
{
    const char* name;
    RC::StandIn::FieldList police;    // the police class's fields
    RC::StandIn::FieldList suspect;   // the suspect struct's members
    RC::StandIn::FieldList character; // the character class's fields
    const wchar_t* warning;           // null: the suspect is added
    // Whether the suspect's Character and LastSeenLocation members are each expected to be
    // written, each with its own log line.
    bool characterSet;
    bool locationSet;
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const ChangedLayout& layout, std::ostream* out)
{
    *out << layout.name;
}

// Built at namespace scope before ChangedLayouts, which is defined later in the same file, so they
// are initialised before the cases table uses them.
const RC::StandIn::FieldList PoliceFields = HalvernFields(L"PoliceObject");
const RC::StandIn::FieldList SuspectMembers = HalvernFields(L"PoliceSuspect");
const RC::StandIn::FieldList CharacterFields = HalvernFields(L"Character");

// The police fields with Net_Suspects declared as another kind.
RC::StandIn::FieldList SuspectsOfKind(const wchar_t* kind)
{
    return Retyped(PoliceFields, L"Net_Suspects", kind);
}

RC::StandIn::FieldList SuspectWith(const wchar_t* member, const wchar_t* kind)
{
    return Retyped(SuspectMembers, member, kind);
}

// A Net_Suspects that is no array gives the not-found warning, and an array of non-struct elements
// the null-struct one. A retyped suspect member is skipped while the other is still written, and a
// retyped RelativeLocation leaves LastSeenLocation unwritten.
const ChangedLayout ChangedLayouts[] = {
    {"SuspectsAsNumber", SuspectsOfKind(L"int64"), SuspectMembers, CharacterFields,
     L"AddPoliceSuspect: Net_Suspects property not found\n", false, false},
    {"SuspectsAsObject", SuspectsOfKind(L"object"), SuspectMembers, CharacterFields,
     L"AddPoliceSuspect: Net_Suspects property not found\n", false, false},
    {"SuspectsAsArrayOfNumbers", SuspectsOfKind(L"array<int32>"), SuspectMembers, CharacterFields,
     L"AddPoliceSuspect: inner struct is null\n", false, false},
    {"SuspectsAsArrayOfObjects", SuspectsOfKind(L"array<object>"), SuspectMembers, CharacterFields,
     L"AddPoliceSuspect: inner struct is null\n", false, false},
    {"CharacterAsByte", PoliceFields, SuspectWith(L"Character", L"uint8"), CharacterFields, nullptr, false, true},
    {"CharacterAsInt64", PoliceFields, SuspectWith(L"Character", L"int64"), CharacterFields, nullptr, false, true},
    {"LastSeenLocationAsBool", PoliceFields, SuspectWith(L"LastSeenLocation", L"bool"), CharacterFields, nullptr, true,
     false},
    // The location first, at the start of the struct.
    {"LastSeenLocationAsGuid", PoliceFields,
     Joined(Only(SuspectWith(L"LastSeenLocation", L"guid"), {L"LastSeenLocation"}),
            Without(SuspectMembers, {L"LastSeenLocation"})),
     CharacterFields, nullptr, true, false},
    {"RelativeLocationAsByte", PoliceFields, SuspectMembers,
     Retyped(CharacterFields, L"RelativeLocation", L"uint8"), nullptr, true, false},
    {"RelativeLocationAsName", PoliceFields, SuspectMembers,
     Retyped(CharacterFields, L"RelativeLocation", L"name"), nullptr, true, false},
};

class PoliceSuspectOfChangedLayout : public PoliceSuspect, public testing::WithParamInterface<ChangedLayout>
{
};

TEST_P(PoliceSuspectOfChangedLayout, WritesOnlyIntoMembersOfTheKindItWrites)
{
    const ChangedLayout& layout = GetParam();
    // Built from the case's own lists instead of SuspectWorld, so here the character has no Marker
    // and the suspect no Guard.
    RC::StandIn::World world;
    world.DefineStruct(L"PoliceSuspect", layout.suspect);
    UClass* policeClass = world.DefineClass(L"PoliceObject", layout.police);
    UClass* characterClass = world.DefineClass(L"Character", layout.character);
    UObject* police = world.NewObject(policeClass);
    UObject* character = world.NewObject(characterClass);
    // Non-zero bytes where the character's location would be, so that a copy from a member of
    // another kind shows in the suspect.
    const int32 locationOffset = characterClass->GetPropertyByName(L"RelativeLocation")->GetOffset_Internal();
    // Only the first byte is set, which is enough to make any copy of the location show as
    // non-zero.
    std::memset(reinterpret_cast<std::byte*>(character) + locationOffset, 0x5A, 1);
    Log.Clear();

    const bool added = Call(police, character);

    std::vector<LogLine> expected{{2, L"AddPoliceSuspect: entered\n"}, {2, L"AddPoliceSuspect: getting args\n"}};
    // A refused case ends after the log check and does not inspect the array.
    if (layout.warning != nullptr)
    {
        EXPECT_FALSE(added);
        expected.push_back({3, layout.warning});
        EXPECT_THAT(Log.Lines(), testing::ElementsAreArray(expected));
        return;
    }
    ASSERT_TRUE(added);
    const auto* suspectType = world.FindStruct(L"PoliceSuspect");
    // Offsets are read from the struct as defined in this case, whatever kind each member has.
    const FProperty* characterMember = suspectType->GetPropertyByName(L"Character");
    const FProperty* locationMember = suspectType->GetPropertyByName(L"LastSeenLocation");
    const bool writesCharacter = layout.characterSet;
    const bool writesLocation = layout.locationSet;
    if (writesCharacter)
    {
        expected.push_back({2, L"AddPoliceSuspect: Character set\n"});
    }
    if (writesLocation)
    {
        expected.push_back({2, L"AddPoliceSuspect: LastSeenLocation set\n"});
    }
    // The total counts suspects after the add; the array began empty, so it is 1.
    expected.push_back({2, L"AddPoliceSuspect: suspect added (total: 1)\n"});
    EXPECT_THAT(Log.Lines(), testing::ElementsAreArray(expected));

    // Every byte of the new element is zero but those of a member that was written.
    const auto array = world.ArrayInfo(police, L"Net_Suspects");
    EXPECT_EQ(array.first, 1);
    const int32 suspectsOffset = policeClass->GetPropertyByName(L"Net_Suspects")->GetOffset_Internal();
    // Views the array field as a byte TArray to reach the raw bytes of element 0 through Data.
    const auto& header =
        *reinterpret_cast<const TArray<std::byte>*>(reinterpret_cast<const std::byte*>(police) + suspectsOffset);
    // True when offset lies within [member offset, member offset + element size) of a member this
    // case expects to be written.
    const auto isWritten = [&](int32 offset) {
        const auto within = [&](const FProperty* member, bool written) {
            return written && offset >= member->GetOffset_Internal() &&
                   offset < member->GetOffset_Internal() + member->GetElementSize();
        };
        return within(characterMember, writesCharacter) || within(locationMember, writesLocation);
    };
    // Scans every byte of the struct's size, so padding and members of a changed kind must stay
    // zero alike.
    for (int32 offset = 0; offset < suspectType->GetPropertiesSize(); ++offset)
    {
        if (!isWritten(offset))
        {
            EXPECT_EQ(header.Data[offset], std::byte{0}) << "byte " << offset << " was written";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, PoliceSuspectOfChangedLayout, testing::ValuesIn(ChangedLayouts),
                         [](const testing::TestParamInfo<ChangedLayout>& param) { return std::string(param.param.name); });
} // namespace
