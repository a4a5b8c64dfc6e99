/*
 * Checks how StandIn::World writes values of each property kind into new objects and reads them
 * back. It also checks which builder misuse is reported as a Misuse naming the culprit, and how
 * overwrites, fields whose type was removed, redefined functions and failing reallocations behave.
 * Values are compared through Show, which renders every Value form as text that tells the forms
 * apart, then narrowed with Utf8 so gtest prints readable differences. Each test builds its own
 * World, defining structs before the classes whose fields name them, then creating objects with
 * initial field values.
 */
#include <StandIn/LogCapture.hpp>
#include <StandIn/World.hpp>
#include <Unreal/FProperty.hpp>

#include <fmt/format.h>
#include <fmt/xchar.h>
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

namespace
{
using namespace RC::Unreal;
using RC::StandIn::ArrayValue;
using RC::StandIn::Misuse;
using RC::StandIn::NullText;
using RC::StandIn::StructValue;
using RC::StandIn::Value;
using RC::StandIn::Vector3;
using RC::StandIn::World;

// A readable rendering that tells every form apart, so that values compare by their text.
std::wstring Show(const Value& value);

// One overload per alternative of Value::data, because std::visit in Show needs each form to
// resolve; a new form needs a new overload here.
std::wstring ShowForm(std::monostate) { return L"nothing"; }
std::wstring ShowForm(bool flag) { return flag ? L"true" : L"false"; }
std::wstring ShowForm(int64 number) { return fmt::format(L"int {}", number); }
std::wstring ShowForm(double number) { return fmt::format(L"double {}", number); }
std::wstring ShowForm(const NullText&) { return L"null text"; }
std::wstring ShowForm(const FGuid& guid) { return fmt::format(L"guid {} {} {} {}", guid.A, guid.B, guid.C, guid.D); }
std::wstring ShowForm(const Vector3& vector) { return fmt::format(L"vector {} {} {}", vector.X, vector.Y, vector.Z); }
// Objects render by address, so two values match only when they hold the same object.
std::wstring ShowForm(UObject* object) { return fmt::format(L"object {}", static_cast<const void*>(object)); }

// Units are shown as hex numbers so unpaired surrogates stay visible. An empty string shows as
// just "text", which differs from "null text".
std::wstring ShowForm(const std::wstring& text)
{
    std::wstring shown = L"text";
    for (const auto unit : text)
    {
        shown += fmt::format(L" {:x}", static_cast<unsigned>(unit));
    }
    return shown;
}

std::wstring ShowForm(const StructValue& fields)
{
    std::wstring shown = L"{";
    for (const auto& [name, field] : fields)
    {
        // Nested fields go back through Show, so structs and arrays render to any depth.
        shown += name + L": " + Show(field) + L"; ";
    }
    return shown + L"}";
}

std::wstring ShowForm(const ArrayValue& elements)
{
    std::wstring shown = L"[";
    for (const auto& element : elements)
    {
        shown += Show(element) + L"; ";
    }
    return shown + L"]";
}

std::wstring Show(const Value& value)
{
    return std::visit([](const auto& form) { return ShowForm(form); }, value.data);
}

std::string Utf8(const std::wstring& text)
{
    // Lenient so that text holding ill-formed units, such as IllFormed, still narrows instead of
    // failing the comparison.
    return RC::StandIn::WideToUtf8Lenient(text);
}

struct RoundTrip
{
    std::string label;
    // kind is the property kind spelt as World's definitions take it; written is the value set on
    // the new object; read is what must come back.
    std::wstring kind;
    Value written;
    Value read;
};

void PrintTo(const RoundTrip& trip, std::ostream* out)
{
    *out << trip.label;
}

class ValueRoundTrip : public testing::TestWithParam<RoundTrip>
{
};

TEST_P(ValueRoundTrip, ReadsBackInTheFormOfItsKind)
{
    const auto& param = GetParam();
    World world;
    // Pair is defined in every case so that the struct case can name it as its kind.
    world.DefineStruct(L"Pair", {{L"Count", L"int32"}, {L"Label", L"string"}, {L"Where", L"vector"}});
    auto* holder = world.DefineClass(L"Holder", {{L"Value", param.kind}});
    auto* object = world.NewObject(holder, {{L"Value", param.written}});
    EXPECT_EQ(Utf8(Show(world.Get(object, L"Value"))), Utf8(Show(param.read)));
}

// A high surrogate, a plain unit and a low surrogate that are not adjacent, so neither surrogate
// is paired and the string is not well formed.
const std::wstring IllFormed{static_cast<wchar_t>(0xD800), L'a', static_cast<wchar_t>(0xDFFF)};

// Integers travel as int64, which is the only integer form Show has, so the uint64 case stops at
// the int64 maximum. A bool byte of 7 reads back as the raw 7, not true. 0.1 written to a float
// returns as the float nearest 0.1 widened to double.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ValueRoundTrip,
    testing::Values(
        RoundTrip{"bool true", L"bool", true, true}, RoundTrip{"bool from raw zero", L"bool", 0, false},
        RoundTrip{"bool raw byte stays raw", L"bool", 7, 7}, RoundTrip{"uint8 top", L"uint8", 255, 255},
        RoundTrip{"uint8 from whole double", L"uint8", 3.0, 3},
        RoundTrip{"int32 bottom", L"int32", std::numeric_limits<int32>::min(), std::numeric_limits<int32>::min()},
        RoundTrip{"int64 top", L"int64", std::numeric_limits<int64>::max(), std::numeric_limits<int64>::max()},
        RoundTrip{"uint64", L"uint64", std::numeric_limits<int64>::max(), std::numeric_limits<int64>::max()},
        RoundTrip{"enum8 top", L"enum8", 255, 255}, RoundTrip{"enum32 negative", L"enum32", -5, -5},
        RoundTrip{"enum64 bottom", L"enum64", std::numeric_limits<int64>::min(), std::numeric_limits<int64>::min()},
        RoundTrip{"float keeps float precision", L"float", 0.1, static_cast<double>(0.1F)},
        RoundTrip{"float from integer", L"float", 3, 3.0}, RoundTrip{"double from integer", L"double", -5, -5.0},
        RoundTrip{"name", L"name", L"Dock_7", L"Dock_7"}, RoundTrip{"string", L"string", L"x", L"x"},
        RoundTrip{"empty string has storage", L"string", L"", L""},
        RoundTrip{"null string", L"string", NullText{}, NullText{}},
        RoundTrip{"ill-formed units kept", L"string", IllFormed, IllFormed},
        RoundTrip{"guid", L"guid", FGuid{1, 2, 3, 0xFFFFFFFF}, FGuid{1, 2, 3, 0xFFFFFFFF}},
        RoundTrip{"vector", L"vector", Vector3{1, -2, 0.5}, Vector3{1, -2, 0.5}},
        RoundTrip{"null object", L"object", static_cast<UObject*>(nullptr), static_cast<UObject*>(nullptr)},
        RoundTrip{"struct fields left out are zero", L"Pair", StructValue{{L"Label", L"a"}},
                  StructValue{{L"Count", 0}, {L"Label", L"a"}, {L"Where", Vector3{}}}},
        RoundTrip{"array of strings", L"array<string>", ArrayValue{L"a", NullText{}}, ArrayValue{L"a", NullText{}}},
        RoundTrip{"nested arrays", L"array<array<int32>>", ArrayValue{ArrayValue{1, 2}, ArrayValue{}},
                  ArrayValue{ArrayValue{1, 2}, ArrayValue{}}},
        RoundTrip{"array without element property", L"array<>", ArrayValue{}, ArrayValue{}}));

struct MisuseCase
{
    std::string label;
    std::function<void(World&)> act;
    // A piece of text that must appear in the Misuse message, such as the field name in quotes.
    std::string culprit;
};

void PrintTo(const MisuseCase& misuse, std::ostream* out)
{
    *out << misuse.label;
}

class BuilderMisuse : public testing::TestWithParam<MisuseCase>
{
};

TEST_P(BuilderMisuse, IsReportedNamingTheCulprit)
{
    const auto& param = GetParam();
    World world;
    world.DefineStruct(L"Money", {{L"BaseValue", L"int64"}});
    // One field of each kind the cases write into, including an array kind with no element
    // property.
    world.DefineClass(L"Holder", {{L"Count", L"int32"},
                                  {L"Ratio", L"float"},
                                  {L"Flag", L"bool"},
                                  {L"Label", L"string"},
                                  {L"Id", L"name"},
                                  {L"Pay", L"Money"},
                                  {L"Numbers", L"array<int32>"},
                                  {L"Kind", L"enum8"},
                                  {L"Nothing", L"array<>"}});
    // The function the CallHooked cases call, with a single parameter named Count.
    world.DefineFunction(L"/Script/Test.Holder:Act", {{L"Count", L"int32"}});
    try
    {
        param.act(world);
        // Reached only if act returned normally; an exception of another type escapes the catch
        // and gtest reports it as a failure.
        FAIL() << "no misuse reported";
    }
    catch (const Misuse& misuse)
    {
        EXPECT_NE(std::string(misuse.what()).find(param.culprit), std::string::npos) << misuse.what();
    }
}

void SetOnHolder(World& world, const wchar_t* field, const Value& value)
{
    // Every value goes in as an initial field value of a new Holder, so all these cases pass
    // through the same writing path.
    world.NewObject(world.FindClass(L"Holder"), {{field, value}});
}

// The kind of arrays layers deep around an int32.
std::wstring Nested(int layers)
{
    std::wstring kind;
    for (int i = 0; i < layers; ++i)
    {
        kind += L"array<";
    }
    kind += L"int32";
    // For example, Nested(2) gives "array<array<int32>>".
    return kind + std::wstring(static_cast<std::size_t>(layers), L'>');
}

// S0 {int32}, then S1 {S0} ... S(count - 1): Si nests i + 2 levels.
void DefineChainOfStructs(World& world, int count)
{
    world.DefineStruct(L"S0", {{L"Value", L"int32"}});
    for (int i = 1; i < count; ++i)
    {
        world.DefineStruct(L"S" + std::to_wstring(i), {{L"Inner", L"S" + std::to_wstring(i - 1)}});
    }
}

// B0 {int64}, then Bi {Bi-1, Bi-1}: Bi is 8 * 2^i bytes.
void DefineDoublingStructs(World& world, int count)
{
    // B28 is 8 * 2^28 = 2^31 bytes, the first size past the int32 maximum of 2147483647, which is
    // why the case names 'B28'.
    world.DefineStruct(L"B0", {{L"Value", L"int64"}});
    for (int i = 1; i < count; ++i)
    {
        const std::wstring half = L"B" + std::to_wstring(i - 1);
        world.DefineStruct(L"B" + std::to_wstring(i), {{L"A", half}, {L"B", half}});
    }
}

// int32 out of range writes 1 << 31 = 2147483648, one above the int32 maximum. Counting the int32
// as a level, as the struct chain does, Nested(World::MaxNesting) is one level more than allowed,
// reported as 65 levels. Array storage of 1 << 30 int32 elements needs 4 GiB.
INSTANTIATE_TEST_SUITE_P(
    Cases, BuilderMisuse,
    testing::Values(
        MisuseCase{"unknown kind", [](World& w) { w.DefineClass(L"Bad", {{L"Size", L"int128"}}); }, "int128"},
        MisuseCase{"unknown array element kind", [](World& w) { w.DefineStruct(L"Bad", {{L"L", L"array<Nope>"}}); },
                   "Nope"},
        MisuseCase{"struct defined twice", [](World& w) { w.DefineStruct(L"Money", {}); }, "Money"},
        MisuseCase{"core struct name taken", [](World& w) { w.DefineStruct(L"Guid", {}); }, "Guid"},
        MisuseCase{"class defined twice", [](World& w) { w.DefineClass(L"Holder", {}); }, "Holder"},
        MisuseCase{"field defined twice", [](World& w) { w.DefineClass(L"Bad", {{L"A", L"bool"}, {L"A", L"bool"}}); },
                   "'A'"},
        MisuseCase{"unknown field", [](World& w) { SetOnHolder(w, L"Missing", 1); }, "'Missing'"},
        MisuseCase{"null class", [](World& w) { w.NewObject(nullptr); }, "class"},
        MisuseCase{"text into a number", [](World& w) { SetOnHolder(w, L"Count", L"3"); }, "'Count'"},
        MisuseCase{"number into a string", [](World& w) { SetOnHolder(w, L"Label", 3); }, "'Label'"},
        MisuseCase{"null text into a name", [](World& w) { SetOnHolder(w, L"Id", NullText{}); }, "'Id'"},
        MisuseCase{"int32 out of range", [](World& w) { SetOnHolder(w, L"Count", int64{1} << 31); }, "2147483648"},
        MisuseCase{"fraction into an integer", [](World& w) { SetOnHolder(w, L"Count", 1.5); }, "'Count'"},
        MisuseCase{"float out of range", [](World& w) { SetOnHolder(w, L"Ratio", 1e300); }, "'Ratio'"},
        MisuseCase{"raw bool byte out of range", [](World& w) { SetOnHolder(w, L"Flag", 256); }, "'Flag'"},
        MisuseCase{"unknown struct member", [](World& w) { SetOnHolder(w, L"Pay", StructValue{{L"Cents", 1}}); },
                   "'Cents'"},
        MisuseCase{"array element of the wrong form",
                   [](World& w) { SetOnHolder(w, L"Numbers", ArrayValue{1, L"two"}); }, "'Numbers'"},
        MisuseCase{"array info of a non-array",
                   [](World& w) { w.ArrayInfo(w.NewObject(w.FindClass(L"Holder")), L"Count"); }, "'Count'"},
        MisuseCase{"unknown function path",
                   [](World& w) { w.CallHooked(nullptr, L"/Script/Test.Holder:Nope", {}); }, "Holder:Nope"},
        MisuseCase{"unknown parameter",
                   [](World& w) { w.CallHooked(nullptr, L"/Script/Test.Holder:Act", {{L"Amount", 1}}); },
                   "'Amount'"},
        MisuseCase{"enum8 out of range", [](World& w) { SetOnHolder(w, L"Kind", 256); }, "'Kind'"},
        MisuseCase{"elements of an array without element property",
                   [](World& w) { SetOnHolder(w, L"Nothing", ArrayValue{1}); }, "'Nothing'"},
        MisuseCase{"arrays nested past the stack", [](World& w) { w.DefineClass(L"Bad", {{L"Deep", Nested(100000)}}); },
                   "'Deep'"},
        MisuseCase{"one level of arrays too many",
                   [](World& w) { w.DefineClass(L"Bad", {{L"Deep", Nested(World::MaxNesting)}}); }, "65 levels"},
        MisuseCase{"structs nested one level too deep", [](World& w) { DefineChainOfStructs(w, 100); }, "'S63'"},
        MisuseCase{"struct over 2 GiB", [](World& w) { DefineDoublingStructs(w, 40); }, "'B28'"},
        MisuseCase{"array storage over 2 GiB",
                   [](World& w) { w.ArrayInfo(w.NewObject(w.FindClass(L"Holder")), L"Numbers", 1 << 30); },
                   "'Numbers'"}));

TEST(Values, OverwritingStringsAndArraysReleasesTheOldContents)
{
    World world;
    auto* holder = world.DefineClass(L"Holder", {{L"Label", L"string"}, {L"Labels", L"array<string>"}});
    auto* object = world.NewObject(holder, {{L"Label", L"first"}, {L"Labels", ArrayValue{L"a", L"b"}}});
    world.Set(object, L"Label", L"second");
    world.Set(object, L"Labels", ArrayValue{L"c"});
    EXPECT_EQ(Utf8(Show(world.Get(object, L"Label"))), Utf8(Show(L"second")));
    // Both numbers are 1 after the one-element array replaced the two-element one.
    EXPECT_EQ(world.ArrayInfo(object, L"Labels"), std::make_pair(1, 1));
    world.Set(object, L"Label", NullText{});
    // Writing NullText over a string leaves a null string, distinct from an empty one.
    EXPECT_TRUE(std::holds_alternative<NullText>(world.Get(object, L"Label").data));
}

// Tests replace a field's struct type or an array's inner property to build broken fixtures;
// the world must still read and free what it wrote, and export must not crash.
TEST(Values, FieldsWhoseTypeWasRemovedStayReadableAndAreReleased)
{
    World world;
    world.DefineStruct(L"Tagged", {{L"Tag", L"string"}});
    auto* holder = world.DefineClass(L"Holder", {{L"Item", L"Tagged"}, {L"Tags", L"array<string>"}});
    auto* object = world.NewObject(holder, {{L"Item", StructValue{{L"Tag", L"kept"}}}, {L"Tags", ArrayValue{L"t"}}});
    auto* item = static_cast<FStructProperty*>(object->GetPropertyByNameInChain(L"Item"));
    auto* tags = static_cast<FArrayProperty*>(object->GetPropertyByNameInChain(L"Tags"));
    // GetStruct and GetInner return references, so assigning nullptr removes the type from the
    // property itself.
    item->GetStruct() = nullptr;
    tags->GetInner() = nullptr;

    // Reads still give back exactly what was written before the types were removed.
    EXPECT_EQ(Utf8(Show(world.Get(object, L"Item"))), Utf8(Show(StructValue{{L"Tag", L"kept"}})));
    EXPECT_EQ(Utf8(Show(world.Get(object, L"Tags"))), Utf8(Show(ArrayValue{L"t"})));
    for (const auto* property : {static_cast<const FProperty*>(item), static_cast<const FProperty*>(tags)})
    {
        FString text;
        // The value address is the object plus the property's offset; with no type the export
        // produces empty text.
        property->ExportTextItem(text, reinterpret_cast<uint8*>(object) + property->GetOffset_Internal(), nullptr,
                                 object, 0, nullptr);
        EXPECT_EQ(text.Len(), 0);
    }
}

TEST(Values, RedefiningAFunctionKeepsTheOldDefinitionAlive)
{
    World world;
    const std::wstring path = L"/Script/Test.Holder:Act";
    auto* first = world.DefineFunction(path, {{L"Count", L"int32"}});
    auto* second = world.DefineFunction(path, {{L"Label", L"string"}, {L"Count", L"int32"}});
    // FindFunction returns the newest definition for a path, while the first one stays usable with
    // its own layout.
    EXPECT_EQ(world.FindFunction(path), second);
    EXPECT_NE(first, second);
    ASSERT_NE(first->GetPropertyByName(L"Count"), nullptr);
    EXPECT_EQ(first->GetPropertyByName(L"Count")->GetOffset_Internal(), 0);
    // In the second definition Count follows Label, whose string storage takes the first 16 bytes.
    EXPECT_EQ(second->GetPropertyByName(L"Count")->GetOffset_Internal(), 16);
}

TEST(Allocator, ArmedReallocFailuresReturnNullAndKeepTheBlock)
{
    auto* block = static_cast<int32*>(FMemory::Malloc(2 * sizeof(int32)));
    ASSERT_NE(block, nullptr);
    block[0] = 11;
    block[1] = 22;
    // The next two Realloc calls fail, returning null and leaving the block and its contents in
    // place.
    RC::StandIn::FailNextReallocs(2);
    EXPECT_EQ(FMemory::Realloc(block, 64 * sizeof(int32)), nullptr);
    EXPECT_EQ(FMemory::Realloc(block, 64 * sizeof(int32)), nullptr);
    EXPECT_EQ(block[0], 11);
    EXPECT_EQ(block[1], 22);

    // The armed count is used up, so this third call succeeds and carries the old contents over.
    auto* grown = static_cast<int32*>(FMemory::Realloc(block, 64 * sizeof(int32)));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(grown[0], 11);
    EXPECT_EQ(grown[1], 22);

    RC::StandIn::FailNextReallocs(3);
    // Arming with 0 right after 3 shows that a new count replaces the old one instead of adding to
    // it, so the next Realloc succeeds.
    RC::StandIn::FailNextReallocs(0);
    auto* again = FMemory::Realloc(grown, 128 * sizeof(int32));
    EXPECT_NE(again, nullptr);
    // Frees whichever block is live, so the test does not leak even when the last Realloc failed.
    FMemory::Free(again != nullptr ? again : grown);
}
} // namespace
