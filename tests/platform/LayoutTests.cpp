#include "RawMemory.hpp"

#include <StandIn/World.hpp>
#include <Unreal/FProperty.hpp>

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace RC::Unreal;
using RC::StandIn::ArrayValue;
using RC::StandIn::StructValue;
using RC::StandIn::Vector3;
using RC::StandIn::World;

// Searches the type and its supers. It throws instead of returning null, so a misspelt field name
// fails the test instead of dereferencing null.
const FProperty& Field(const UStruct* type, const wchar_t* name)
{
    const auto* property = type->FindPropertyInChain(name);
    if (property == nullptr)
    {
        throw std::runtime_error("the test's type lacks a field");
    }
    return *property;
}

int32 OffsetOf(const UStruct* type, const wchar_t* name)
{
    return Field(type, name).GetOffset_Internal();
}

constexpr int32 Header = sizeof(UObject);

TEST(Layout, ClassFieldsFollowTheHeaderNaturallyAlignedAndSubclassFieldsFollowTheSuper)
{
    World world;
    auto* base = world.DefineClass(L"Base", {{L"Flag", L"bool"}, {L"Count", L"int32"}, {L"Tag", L"uint8"},
                                             {L"Big", L"int64"}, {L"Ratio", L"float"}, {L"Label", L"string"},
                                             {L"Id", L"name"}, {L"Target", L"object"}, {L"Last", L"bool"}});
    // Trace: Flag takes 1 byte at +0, Count aligns to 4 at +4, and Tag sits at +8. Big aligns to 8
    // at +16, and Ratio sits at +24. Ratio ends at 28, so Label, 16 bytes, aligns to +32. Id is 8
    // bytes at +48, Target is a pointer at +56, and Last is at +64. The size 65 rounds up to 72, a
    // multiple of the widest alignment, 8.
    EXPECT_EQ(OffsetOf(base, L"Flag"), Header);
    EXPECT_EQ(OffsetOf(base, L"Count"), Header + 4);
    EXPECT_EQ(OffsetOf(base, L"Tag"), Header + 8);
    EXPECT_EQ(OffsetOf(base, L"Big"), Header + 16);
    EXPECT_EQ(OffsetOf(base, L"Ratio"), Header + 24);
    EXPECT_EQ(OffsetOf(base, L"Label"), Header + 32);
    EXPECT_EQ(OffsetOf(base, L"Id"), Header + 48);
    EXPECT_EQ(OffsetOf(base, L"Target"), Header + 56);
    EXPECT_EQ(OffsetOf(base, L"Last"), Header + 64);
    EXPECT_EQ(base->GetPropertiesSize(), Header + 72);

    auto* derived = world.DefineClass(L"Derived", {{L"Extra", L"bool"}, {L"Score", L"double"}}, base);
    // Derived starts at Base's size: Extra sits there, Score at the next multiple of 8, and the
    // size ends 16 bytes after Base's.
    EXPECT_EQ(OffsetOf(derived, L"Extra"), base->GetPropertiesSize());
    EXPECT_EQ(OffsetOf(derived, L"Score"), base->GetPropertiesSize() + 8);
    EXPECT_EQ(derived->GetPropertiesSize(), base->GetPropertiesSize() + 16);
}

TEST(Layout, StructsAndParameterBlocksStartAtZeroAndStructFieldsUseTheirAlignment)
{
    World world;
    auto* money = world.DefineStruct(L"Money", {{L"Flag", L"bool"}, {L"BaseValue", L"int64"}});
    // A bool followed by an int64: the int64 moves to 8, the size rounds to 16, and the struct's
    // alignment is that of its widest field, 8.
    EXPECT_EQ(OffsetOf(money, L"Flag"), 0);
    EXPECT_EQ(OffsetOf(money, L"BaseValue"), 8);
    EXPECT_EQ(money->GetPropertiesSize(), 16);
    EXPECT_EQ(money->GetMinAlignment(), 8);

    auto* pair = world.DefineStruct(L"BytePair", {{L"First", L"uint8"}, {L"Second", L"bool"}});
    // Two one-byte fields pack with no padding and alignment 1.
    EXPECT_EQ(pair->GetPropertiesSize(), 2);
    EXPECT_EQ(pair->GetMinAlignment(), 1);

    auto* function = world.DefineFunction(L"/Script/Test.Actor:Do", {{L"Ok", L"bool"}, {L"Pair", L"BytePair"},
                                                                     {L"Count", L"int32"}, {L"Pay", L"Money"},
                                                                     {L"Id", L"guid"}});
    // Parameters start at zero like a struct. Ok sits at 0. Pair has alignment 1, so it goes at 1
    // and takes 2 bytes. Count aligns to 4, Pay aligns to 8 and is 16 long, and Id, a 16-byte guid
    // aligned to 4, sits at 24. That brings the block to 40.
    EXPECT_EQ(OffsetOf(function, L"Ok"), 0);
    EXPECT_EQ(OffsetOf(function, L"Pair"), 1);
    EXPECT_EQ(OffsetOf(function, L"Count"), 4);
    EXPECT_EQ(OffsetOf(function, L"Pay"), 8);
    EXPECT_EQ(OffsetOf(function, L"Id"), 24);
    EXPECT_EQ(Field(function, L"Id").GetElementSize(), 16);
    EXPECT_EQ(Field(function, L"Id").GetMinAlignment(), 4);
    EXPECT_EQ(function->GetParmsSize(), 40);
}

// A vector's size and alignment under one engine version. After a leading 1-byte bool the vector
// lands at its first multiple of the alignment, so the alignment is also its offset past the
// header.
struct VectorCase
{
    int major;
    int minor;
    int32 size;
    int32 alignment;
};

class VectorLayout : public testing::TestWithParam<VectorCase>
{
};

TEST_P(VectorLayout, FollowsTheEngineVersionAndReadsBackRaw)
{
    const auto& param = GetParam();
    ScopedEngineVersion version(param.major, param.minor);
    World world;
    auto* holder = world.DefineClass(L"Holder", {{L"Flag", L"bool"}, {L"Where", L"vector"}});
    const auto& where = Field(holder, L"Where");
    EXPECT_EQ(where.GetElementSize(), param.size);
    EXPECT_EQ(where.GetOffset_Internal(), Header + param.alignment);

    auto* object = world.NewObject(holder, {{L"Where", Vector3{1.5, -2.0, 3.25}}});
    const auto* value = reinterpret_cast<const uint8*>(object) + where.GetOffset_Internal();
    // 12-byte vectors hold three floats and 24-byte ones three doubles.
    if (param.size == 12)
    {
        EXPECT_EQ(RawAt<float>(value, 0), 1.5F);
        EXPECT_EQ(RawAt<float>(value, 4), -2.0F);
        EXPECT_EQ(RawAt<float>(value, 8), 3.25F);
    }
    else
    {
        EXPECT_EQ(RawAt<double>(value, 0), 1.5);
        EXPECT_EQ(RawAt<double>(value, 8), -2.0);
        EXPECT_EQ(RawAt<double>(value, 16), 3.25);
    }
    // Reading back through the world must give the same three values that were written.
    EXPECT_EQ(std::get<Vector3>(world.Get(object, L"Where").data), (Vector3{1.5, -2.0, 3.25}));
}

// 4.27 gives 12-byte vectors aligned to 4; 5.0 and later give 24-byte vectors aligned to 8.
INSTANTIATE_TEST_SUITE_P(Versions, VectorLayout,
                         testing::Values(VectorCase{4, 27, 12, 4}, VectorCase{5, 0, 24, 8}, VectorCase{5, 3, 24, 8},
                                         VectorCase{6, 0, 24, 8}));

TEST(Layout, VectorTypesKeepTheLayoutOfTheVersionTheyWereDefinedUnder)
{
    World world;
    UClass* old = nullptr;
    {
        ScopedEngineVersion version(4, 27);
        old = world.DefineClass(L"Old", {{L"Where", L"vector"}});
    }
    // Defined after the 4.27 scope has ended, so this class gets the current version's 24-byte
    // vector while Old keeps 12.
    auto* current = world.DefineClass(L"Current", {{L"Where", L"vector"}});
    EXPECT_EQ(Field(old, L"Where").GetElementSize(), 12);
    EXPECT_EQ(Field(current, L"Where").GetElementSize(), 24);
    // The struct behind Old's property is itself 12 bytes, not only the property's element size.
    EXPECT_EQ(static_cast<const FStructProperty&>(Field(old, L"Where")).GetStruct().Get()->GetPropertiesSize(), 12);
}

TEST(Layout, ArraysHoldPointerCountAndCapacityWithElementsAtTheInnerStride)
{
    World world;
    world.DefineStruct(L"Entry", {{L"Amount", L"int64"}, {L"Ok", L"bool"}});
    auto* holder = world.DefineClass(L"Holder", {{L"Flag", L"bool"}, {L"Numbers", L"array<int32>"},
                                                 {L"Entries", L"array<Entry>"}});
    const auto& numbers = static_cast<const FArrayProperty&>(Field(holder, L"Numbers"));
    // The array aligns to 8, so it follows the leading bool at +8. It takes 16 bytes: the data
    // pointer, then the count and the capacity.
    EXPECT_EQ(numbers.GetOffset_Internal(), Header + 8);
    EXPECT_EQ(numbers.GetElementSize(), 16);
    ASSERT_NE(numbers.GetInner(), nullptr);
    EXPECT_EQ(numbers.GetInner()->GetOffset_Internal(), 0);
    EXPECT_EQ(numbers.GetInner()->GetElementSize(), 4);
    const auto& entries = static_cast<const FArrayProperty&>(Field(holder, L"Entries"));
    ASSERT_NE(entries.GetInner(), nullptr);
    // Entry is an int64 then a bool, padded to 16 so each element stays 8-aligned; that is the
    // stride used below.
    EXPECT_EQ(entries.GetInner()->GetElementSize(), 16);

    auto* object = world.NewObject(
        holder, {{L"Numbers", ArrayValue{7, -1, 300}},
                 {L"Entries", ArrayValue{StructValue{{L"Amount", 5}}, StructValue{{L"Amount", -9}, {L"Ok", true}}}}});
    const auto numbersRaw = RawAt<TArray<int32>>(object, numbers.GetOffset_Internal());
    ASSERT_NE(numbersRaw.Data, nullptr);
    EXPECT_EQ(numbersRaw.ArrayNum, 3);
    // A freshly made array has capacity equal to its count.
    EXPECT_EQ(numbersRaw.ArrayMax, 3);
    EXPECT_EQ(numbersRaw.Data[0], 7);
    EXPECT_EQ(numbersRaw.Data[1], -1);
    EXPECT_EQ(numbersRaw.Data[2], 300);

    // Read as bytes so elements can be walked at the inner stride: element 0 at 0 with its bool at
    // 8, element 1 at 16 with its bool at 24. The first Ok was never set, so it reads false.
    const auto entriesRaw = RawAt<TArray<uint8>>(object, entries.GetOffset_Internal());
    EXPECT_EQ(entriesRaw.ArrayNum, 2);
    EXPECT_EQ(RawAt<int64>(entriesRaw.Data, 0), 5);
    EXPECT_EQ(RawAt<bool>(entriesRaw.Data, 8), false);
    EXPECT_EQ(RawAt<int64>(entriesRaw.Data, 16), -9);
    EXPECT_EQ(RawAt<bool>(entriesRaw.Data, 24), true);
}

TEST(Layout, EveryKindWrittenThroughTheWorldReadsBackAtItsRawOffset)
{
    World world;
    world.DefineStruct(L"Money", {{L"BaseValue", L"int64"}});
    auto* holder = world.DefineClass(L"Holder", {{L"Flag", L"bool"},
                                                 {L"RawFlag", L"bool"},
                                                 {L"Type", L"uint8"},
                                                 {L"Count", L"int32"},
                                                 {L"Total", L"int64"},
                                                 {L"Ratio", L"float"},
                                                 {L"Exact", L"double"},
                                                 {L"Id", L"name"},
                                                 {L"Label", L"string"},
                                                 {L"Guid", L"guid"},
                                                 {L"Target", L"object"},
                                                 {L"Pay", L"Money"}});
    auto* target = world.NewObject(holder);
    // RawFlag gets 2 and Ratio gets the integer 3, so the world must store the raw byte and
    // convert the integer to a float.
    auto* object = world.NewObject(holder, {{L"Flag", true},
                                            {L"RawFlag", 2},
                                            {L"Type", 255},
                                            {L"Count", -5},
                                            {L"Total", int64{1} << 40},
                                            {L"Ratio", 3},
                                            {L"Exact", 0.1},
                                            {L"Id", L"Dock_7"},
                                            {L"Label", L"caf\u00e9"},
                                            {L"Guid", FGuid{1, 0xA0B0C0D0, 3, 0xFFFFFFFF}},
                                            {L"Target", target},
                                            {L"Pay", StructValue{{L"BaseValue", -1200}}}});
    const auto at = [&](const wchar_t* name) { return OffsetOf(holder, name); };
    EXPECT_EQ(RawAt<uint8>(object, at(L"Flag")), 1);
    EXPECT_EQ(RawAt<uint8>(object, at(L"RawFlag")), 2);
    EXPECT_EQ(RawAt<uint8>(object, at(L"Type")), 255);
    EXPECT_EQ(RawAt<int32>(object, at(L"Count")), -5);
    EXPECT_EQ(RawAt<int64>(object, at(L"Total")), int64{1} << 40);
    EXPECT_EQ(RawAt<float>(object, at(L"Ratio")), 3.0F);
    EXPECT_EQ(RawAt<double>(object, at(L"Exact")), 0.1);
    EXPECT_EQ(RawAt<FName>(object, at(L"Id")).ToString(), L"Dock_7");
    const auto* label = RawAt<const wchar_t*>(object, at(L"Label"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(std::wstring(label), L"caf\u00e9");
    EXPECT_EQ(RawAt<int32>(object, at(L"Label") + 8), 5); // units including the terminator
    const auto guid = RawAt<FGuid>(object, at(L"Guid"));
    EXPECT_EQ(guid.A, 1U);
    EXPECT_EQ(guid.B, 0xA0B0C0D0U);
    EXPECT_EQ(guid.C, 3U);
    EXPECT_EQ(guid.D, 0xFFFFFFFFU);
    EXPECT_EQ(RawAt<UObject*>(object, at(L"Target")), target);
    EXPECT_EQ(RawAt<int64>(object, at(L"Pay")), -1200);

    // The value pointer for a property must equal the object's address plus the property's offset.
    EXPECT_EQ(object->GetValuePtrByPropertyName(L"Count"), reinterpret_cast<uint8*>(object) + at(L"Count"));
    // target was made with no values, so its string field holds a null pointer.
    EXPECT_EQ(RawAt<const wchar_t*>(target, at(L"Label")), nullptr);
}

TEST(Layout, ArrayInfoGrowsStorageKeepingTheContents)
{
    World world;
    auto* holder = world.DefineClass(L"Holder", {{L"Numbers", L"array<int64>"}});
    auto* object = world.NewObject(holder, {{L"Numbers", ArrayValue{4, 5}}});
    EXPECT_EQ(world.ArrayInfo(object, L"Numbers"), std::make_pair(2, 2));
    // Asking for capacity 7 grows the storage and keeps the count at 2; asking for 3 afterwards
    // does not shrink it.
    EXPECT_EQ(world.ArrayInfo(object, L"Numbers", 7), std::make_pair(2, 7));
    EXPECT_EQ(world.ArrayInfo(object, L"Numbers", 3), std::make_pair(2, 7));
    const auto raw = RawAt<TArray<int64>>(object, OffsetOf(holder, L"Numbers"));
    EXPECT_EQ(raw.Data[0], 4);
    EXPECT_EQ(raw.Data[1], 5);
    // Slot 6 lies inside the capacity of 7, and the grown slots read as zero.
    EXPECT_EQ(raw.Data[6], 0);

    auto* empty = world.NewObject(holder);
    // An empty array can be given capacity too, with its count staying 0.
    EXPECT_EQ(world.ArrayInfo(empty, L"Numbers", 5), std::make_pair(0, 5));
}
// The engine's sizes are signed 32-bit: a type that would outgrow them is refused as it stands.
TEST(Layout, AFieldThatWouldTakeAStructPast2GiBIsRefusedAndTheStructKeepsItsLayout)
{
    World world;
    world.DefineStruct(L"Block", {{L"Value", L"int64"}});
    UScriptStruct* gigabyte = nullptr;
    for (int i = 1; i <= 27; ++i) // Block 8 bytes, then twice the last one each time: 2^30 bytes
    {
        const std::wstring last = i == 1 ? std::wstring(L"Block") : L"Double" + std::to_wstring(i - 1);
        gigabyte = world.DefineStruct(L"Double" + std::to_wstring(i), {{L"A", last}, {L"B", last}});
    }
    // Starting from Block's 8 bytes, 27 doublings give 8 · 2^27 = 2^30 bytes.
    ASSERT_EQ(gigabyte->GetPropertiesSize(), 1 << 30);

    // Built directly rather than through the world, so properties can be added one at a time and
    // the refused one is tried on a struct that already holds some.
    UScriptStruct huge(nullptr, FName(L"Huge"), nullptr);
    huge.AddProperty(std::make_unique<FStructProperty>(L"First", gigabyte));
    huge.AddProperty(std::make_unique<FIntProperty>(L"Count"));
    // After First and Count the struct is just over 2^30 bytes. A second 2^30-byte field would
    // take it past 2^31 − 1, the largest int32.
    const int32 sizeBefore = huge.GetPropertiesSize();
    EXPECT_THROW(huge.AddProperty(std::make_unique<FStructProperty>(L"Second", gigabyte)), RC::StandIn::Misuse);
    // The refusal must leave the size, the property list and the lookup as they were, with no part
    // of Second added.
    EXPECT_EQ(huge.GetPropertiesSize(), sizeBefore);
    EXPECT_EQ(huge.GetChildProperties().size(), 2U);
    EXPECT_EQ(huge.FindOwnProperty(L"Second"), nullptr);
}
} // namespace
