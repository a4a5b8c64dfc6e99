#include <StandIn/World.hpp>
#include <Unreal/FField.hpp>
#include <Unreal/FProperty.hpp>

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace RC::Unreal;
using RC::StandIn::World;

// Every kind the world builds, with the class its property must report and the class above it.
struct KindCase
{
    const wchar_t* kind;
    // The class is fetched by calling this function during the test and is compared by address.
    const FFieldClass& (*fieldClass)();
    const FFieldClass& (*superClass)();
    // Expected name from the class's FName, compared after narrowing each unit.
    const char* className;
};

void PrintTo(const KindCase& kindCase, std::ostream* out)
{
    *out << kindCase.className;
}

// Numeric kinds sit under FNumericProperty. Bool, name, string, object, enum, struct and array
// kinds sit directly under FProperty. vector and guid are both struct properties, and array<> has
// no element kind.
const KindCase KindCases[] = {
    {L"bool", FBoolProperty::StaticClass, FProperty::StaticClass, "BoolProperty"},
    {L"uint8", FByteProperty::StaticClass, FNumericProperty::StaticClass, "ByteProperty"},
    {L"int32", FIntProperty::StaticClass, FNumericProperty::StaticClass, "IntProperty"},
    {L"int64", FInt64Property::StaticClass, FNumericProperty::StaticClass, "Int64Property"},
    {L"uint64", FUInt64Property::StaticClass, FNumericProperty::StaticClass, "UInt64Property"},
    {L"float", FFloatProperty::StaticClass, FNumericProperty::StaticClass, "FloatProperty"},
    {L"double", FDoubleProperty::StaticClass, FNumericProperty::StaticClass, "DoubleProperty"},
    {L"name", FNameProperty::StaticClass, FProperty::StaticClass, "NameProperty"},
    {L"string", FStrProperty::StaticClass, FProperty::StaticClass, "StrProperty"},
    {L"object", FObjectProperty::StaticClass, FProperty::StaticClass, "ObjectProperty"},
    {L"enum8", FEnumProperty::StaticClass, FProperty::StaticClass, "EnumProperty"},
    {L"vector", FStructProperty::StaticClass, FProperty::StaticClass, "StructProperty"},
    {L"guid", FStructProperty::StaticClass, FProperty::StaticClass, "StructProperty"},
    {L"array<int32>", FArrayProperty::StaticClass, FProperty::StaticClass, "ArrayProperty"},
    {L"array<>", FArrayProperty::StaticClass, FProperty::StaticClass, "ArrayProperty"},
};

class FieldClassOfKind : public testing::TestWithParam<KindCase>
{
};

// Each cast answers for its own class and the one above it only: one property of every kind,
// tried against every cast.
TEST_P(FieldClassOfKind, ReportsItsOwnClassAndCastsOnlyToItAndToTheClassesAboveIt)
{
    const KindCase& param = GetParam();
    World world;
    UClass* holder = world.DefineClass(L"Holder", {{L"Field", param.kind}});
    FProperty* property = holder->GetPropertyByName(L"Field");
    ASSERT_NE(property, nullptr);

    // Compared by address, since StaticClass gives the one object for each class.
    EXPECT_EQ(property->GetClass(), &param.fieldClass());
    const std::wstring className = property->GetClass()->GetFName().ToString();
    // Copies each wide unit into a char, which keeps the ASCII class names in the table intact.
    EXPECT_EQ(std::string(className.begin(), className.end()), param.className);
    EXPECT_EQ(property->GetClass()->GetSuperClass(), &param.superClass());
    EXPECT_TRUE(property->IsA<FProperty>());
    EXPECT_EQ(CastField<FProperty>(property), property);

    // True only for the property's own class and its direct super. No kind in the table is more
    // than one level below FNumericProperty or FProperty, so every class above the property is
    // covered except FProperty, which is checked above.
    const auto castable = [&](const FFieldClass& other) {
        return &other == &param.fieldClass() || &other == &param.superClass();
    };
    EXPECT_EQ(CastField<FNumericProperty>(property) != nullptr, castable(FNumericProperty::StaticClass()));
    EXPECT_EQ(CastField<FBoolProperty>(property) != nullptr, castable(FBoolProperty::StaticClass()));
    EXPECT_EQ(CastField<FByteProperty>(property) != nullptr, castable(FByteProperty::StaticClass()));
    EXPECT_EQ(CastField<FIntProperty>(property) != nullptr, castable(FIntProperty::StaticClass()));
    EXPECT_EQ(CastField<FInt64Property>(property) != nullptr, castable(FInt64Property::StaticClass()));
    EXPECT_EQ(CastField<FUInt64Property>(property) != nullptr, castable(FUInt64Property::StaticClass()));
    EXPECT_EQ(CastField<FFloatProperty>(property) != nullptr, castable(FFloatProperty::StaticClass()));
    EXPECT_EQ(CastField<FDoubleProperty>(property) != nullptr, castable(FDoubleProperty::StaticClass()));
    EXPECT_EQ(CastField<FNameProperty>(property) != nullptr, castable(FNameProperty::StaticClass()));
    EXPECT_EQ(CastField<FStrProperty>(property) != nullptr, castable(FStrProperty::StaticClass()));
    EXPECT_EQ(CastField<FObjectProperty>(property) != nullptr, castable(FObjectProperty::StaticClass()));
    EXPECT_EQ(CastField<FEnumProperty>(property) != nullptr, castable(FEnumProperty::StaticClass()));
    EXPECT_EQ(CastField<FStructProperty>(property) != nullptr, castable(FStructProperty::StaticClass()));
    EXPECT_EQ(CastField<FArrayProperty>(property) != nullptr, castable(FArrayProperty::StaticClass()));
    // IsChildOf must agree with the cast: only vector and guid, whose class is FStructProperty,
    // are children of it.
    EXPECT_EQ(property->GetClass()->IsChildOf(&FStructProperty::StaticClass()), castable(FStructProperty::StaticClass()));
}

INSTANTIATE_TEST_SUITE_P(Kinds, FieldClassOfKind, testing::ValuesIn(KindCases));

// An enum property is no number itself: its value is its underlying number's, at its own offset
// and of that number's size.
TEST(FieldClass, AnEnumPropertyHoldsItsUnderlyingNumber)
{
    struct EnumCase
    {
        const wchar_t* kind;
        const FFieldClass& (*underlyingClass)();
        int32 size;
    };
    // One row per enum width, with the underlying number's class and its size in bytes.
    const EnumCase cases[] = {{L"enum8", FByteProperty::StaticClass, 1},
                              {L"enum32", FIntProperty::StaticClass, 4},
                              {L"enum64", FInt64Property::StaticClass, 8}};
    World world;
    for (const auto& [kind, underlyingClass, size] : cases)
    {
        // Each holder class gets its own name. A bool comes first, so the enum does not start
        // aligned by accident, and the modulo check below shows it was placed at a multiple of its
        // own size.
        UClass* holder = world.DefineClass(std::wstring(L"Holder_") + kind, {{L"Tag", L"bool"}, {L"Field", kind}});
        const auto* property = CastField<FEnumProperty>(holder->GetPropertyByName(L"Field"));
        ASSERT_NE(property, nullptr) << kind;
        // The enum's class lacks the numeric cast flag, so CastField<FNumericProperty> fails on it
        // even though its value is a number.
        EXPECT_FALSE(property->GetClass()->HasAnyCastFlags(CASTCLASS_FNumericProperty)) << kind;
        const FNumericProperty* underlying = property->GetUnderlyingProperty();
        ASSERT_NE(underlying, nullptr) << kind;
        EXPECT_EQ(underlying->GetClass(), &underlyingClass()) << kind;
        // The underlying property's offset is relative to the enum's own value, so it is zero.
        EXPECT_EQ(underlying->GetOffset_Internal(), 0) << kind;
        EXPECT_EQ(property->GetElementSize(), size) << kind;
        EXPECT_EQ(property->GetOffset_Internal() % size, 0) << kind << " is not aligned as its number";
    }
}

TEST(FieldClass, CastFlagsHoldTheClassAndItsSuperAndCastOfNullIsNull)
{
    const FFieldClass& intClass = FIntProperty::StaticClass();
    // FIntProperty carries its own flag, its super's and FProperty's, and none of the flags of its
    // sibling classes.
    EXPECT_TRUE(intClass.HasAllCastFlags(CASTCLASS_FIntProperty | CASTCLASS_FNumericProperty | CASTCLASS_FProperty));
    EXPECT_FALSE(intClass.HasAnyCastFlags(CASTCLASS_FInt64Property | CASTCLASS_FFloatProperty));
    EXPECT_TRUE(intClass.IsChildOf(&FProperty::StaticClass()));
    EXPECT_TRUE(intClass.IsChildOf(&FNumericProperty::StaticClass()));
    // IsChildOf looks only upward, so a super is never a child of its subclass.
    EXPECT_FALSE(FProperty::StaticClass().IsChildOf(&intClass));
    // Casting a null field must give null.
    EXPECT_EQ(CastField<FStructProperty>(static_cast<FField*>(nullptr)), nullptr);
}

TEST(FieldClass, AnArraysInnerPropertyHasTheElementsKind)
{
    World world;
    world.DefineStruct(L"Entry", {{L"Count", L"int32"}});
    UClass* holder = world.DefineClass(L"Holder", {{L"Entries", L"array<Entry>"}, {L"Names", L"array<name>"}});
    const auto* entries = CastField<FArrayProperty>(holder->GetPropertyByName(L"Entries"));
    const auto* names = CastField<FArrayProperty>(holder->GetPropertyByName(L"Names"));
    ASSERT_NE(entries, nullptr);
    ASSERT_NE(names, nullptr);
    // An array of a struct has a struct inner property; an array of names has a name inner
    // property and not a struct one.
    EXPECT_NE(CastField<FStructProperty>(entries->GetInner()), nullptr);
    EXPECT_EQ(CastField<FStructProperty>(names->GetInner()), nullptr);
    EXPECT_NE(CastField<FNameProperty>(names->GetInner()), nullptr);

    // array<> has no element kind, so its array property is built without an inner property.
    UClass* bare = world.DefineClass(L"Bare", {{L"Nothing", L"array<>"}});
    const auto* nothing = CastField<FArrayProperty>(bare->GetPropertyByName(L"Nothing"));
    ASSERT_NE(nothing, nullptr);
    EXPECT_EQ(nothing->GetInner(), nullptr);
}
} // namespace
