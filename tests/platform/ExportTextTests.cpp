#include "RawMemory.hpp"

#include <StandIn/LogCapture.hpp>
#include <StandIn/World.hpp>
#include <Unreal/FProperty.hpp>

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace RC::Unreal;
using RC::StandIn::ArrayValue;
using RC::StandIn::NullText;
using RC::StandIn::StructValue;
using RC::StandIn::Value;
using RC::StandIn::Vector3;
using RC::StandIn::World;

// What ExportTextItem writes for the holder's field, as the mod calls it.
std::string Exported(UObject* holder, const wchar_t* field)
{
    // Looks the field up through the class chain. It returns marker strings instead of failing, so
    // a missing property or an FString with no buffer shows up as a readable mismatch.
    const auto* property = holder->GetPropertyByNameInChain(field);
    if (property == nullptr)
    {
        return "<no property>";
    }
    FString text;
    // Called with no default value, the holder as parent, zero port flags and no export root
    // scope.
    property->ExportTextItem(text, holder->GetValuePtrByPropertyNameInChain(field), nullptr, holder, 0, nullptr);
    if (text.GetCharArray() == nullptr)
    {
        return "<no storage>";
    }
    // Len does not count the terminator, so the view covers only the exported characters.
    return RC::StandIn::WideToUtf8Lenient(std::wstring_view(text.GetCharArray(), static_cast<std::size_t>(text.Len())));
}

struct ExportCase
{
    std::string label;
    std::wstring kind;
    Value value;
    std::string text;
    // Engine major version for the case; 5 is paired with minor 3, any other major with minor 27.
    int major = 5;
};

void PrintTo(const ExportCase& export_, std::ostream* out)
{
    *out << export_.label;
}

class ExportText : public testing::TestWithParam<ExportCase>
{
};

TEST_P(ExportText, WritesTheFormEngineUsersKnow)
{
    const auto& param = GetParam();
    // Set before the World is made so the types it defines use that version's layout; the
    // vector-of-floats row uses 4.27.
    ScopedEngineVersion version(param.major, param.major == 5 ? 3 : 27);
    World world;
    world.DefineStruct(L"Pair", {{L"Count", L"int32"}, {L"Label", L"string"}});
    auto* holder = world.NewObject(world.DefineClass(L"Holder", {{L"Value", param.kind}}), {{L"Value", param.value}});
    EXPECT_EQ(Exported(holder, L"Value"), param.text);
}

// "bool raw byte" stores 2 and still exports True, so any non-zero byte counts as true. Float and
// double export with six decimals. Null and empty strings both export as empty text. A guid
// exports as four eight-digit upper-case hex groups in A, B, C, D order.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ExportText,
    testing::Values(
        ExportCase{"bool true", L"bool", true, "True"}, ExportCase{"bool false", L"bool", false, "False"},
        ExportCase{"bool raw byte", L"bool", 2, "True"}, ExportCase{"uint8", L"uint8", 255, "255"},
        ExportCase{"int32", L"int32", -7, "-7"}, ExportCase{"int64", L"int64", int64{-9000000000}, "-9000000000"},
        ExportCase{"uint64", L"uint64", int64{9000000000}, "9000000000"},
        ExportCase{"enum8 as its number", L"enum8", 200, "200"}, ExportCase{"enum32", L"enum32", -3, "-3"},
        ExportCase{"float", L"float", 1.5, "1.500000"}, ExportCase{"double", L"double", -0.25, "-0.250000"},
        ExportCase{"name", L"name", L"Dock_3", "Dock_3"}, ExportCase{"string", L"string", L"hello", "hello"},
        ExportCase{"empty string", L"string", L"", ""}, ExportCase{"null string", L"string", NullText{}, ""},
        ExportCase{"guid", L"guid", FGuid{0x1, 0xAB, 0xFFFFFFFF, 0x10}, "00000001000000ABFFFFFFFF00000010"},
        ExportCase{"vector of doubles", L"vector", Vector3{1, 2, 3}, "(X=1.000000,Y=2.000000,Z=3.000000)"},
        ExportCase{"vector of floats", L"vector", Vector3{1, -2.5, 3}, "(X=1.000000,Y=-2.500000,Z=3.000000)", 4},
        ExportCase{"null object", L"object", static_cast<UObject*>(nullptr), "None"},
        ExportCase{"struct", L"Pair", StructValue{{L"Count", 3}, {L"Label", L"x"}}, "(Count=3,Label=x)"},
        ExportCase{"array", L"array<int32>", ArrayValue{1, 2, 3}, "(1,2,3)"},
        ExportCase{"empty array", L"array<int32>", ArrayValue{}, "()"},
        ExportCase{"array of structs", L"array<Pair>",
                   ArrayValue{StructValue{{L"Count", 1}, {L"Label", L"a"}}, StructValue{{L"Count", 2}}},
                   "((Count=1,Label=a),(Count=2,Label=))"}));

// The world picks the object's name, so the expected text is read back from target instead of
// being spelled out.
TEST(ExportText, AnObjectExportsItsName)
{
    World world;
    auto* cls = world.DefineClass(L"Holder", {{L"Value", L"object"}});
    auto* target = world.NewObject(cls);
    auto* holder = world.NewObject(cls, {{L"Value", target}});
    EXPECT_EQ(Exported(holder, L"Value"), RC::StandIn::WideToUtf8Lenient(target->GetNamePrivate().ToString()));
    EXPECT_NE(Exported(holder, L"Value"), "None");
}

TEST(ExportText, ReplacesWhatTheStringHeldBefore)
{
    World world;
    auto* holder = world.NewObject(world.DefineClass(L"Holder", {{L"Value", L"int32"}}), {{L"Value", 42}});
    const auto* property = holder->GetPropertyByName(L"Value");
    FString text(L"previous text");
    // The FString already holds text, so the export must replace that text rather than append to
    // it.
    property->ExportTextItem(text, holder->GetValuePtrByPropertyName(L"Value"), nullptr, holder, 0, nullptr);
    EXPECT_EQ(std::wstring(text.GetCharArray()), L"42");
}
} // namespace
