#include <StandIn/World.hpp>
#include <Unreal/FField.hpp>
#include <Unreal/FProperty.hpp>

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace RC::Unreal;
using RC::StandIn::World;

// Every kind the world builds, with the class its property must report.
struct KindCase
{
    const wchar_t* kind;
    const FFieldClass& (*fieldClass)();
    const char* className;
};

void PrintTo(const KindCase& kindCase, std::ostream* out)
{
    *out << kindCase.className;
}

const KindCase KindCases[] = {
    {L"bool", FBoolProperty::StaticClass, "BoolProperty"},
    {L"uint8", FByteProperty::StaticClass, "ByteProperty"},
    {L"int32", FIntProperty::StaticClass, "IntProperty"},
    {L"int64", FInt64Property::StaticClass, "Int64Property"},
    {L"float", FFloatProperty::StaticClass, "FloatProperty"},
    {L"double", FDoubleProperty::StaticClass, "DoubleProperty"},
    {L"name", FNameProperty::StaticClass, "NameProperty"},
    {L"string", FStrProperty::StaticClass, "StrProperty"},
    {L"object", FObjectProperty::StaticClass, "ObjectProperty"},
    {L"vector", FStructProperty::StaticClass, "StructProperty"},
    {L"guid", FStructProperty::StaticClass, "StructProperty"},
    {L"array<int32>", FArrayProperty::StaticClass, "ArrayProperty"},
};

class FieldClassOfKind : public testing::TestWithParam<KindCase>
{
};

// Each cast answers for its own kind only: one property of every kind, tried against every cast.
TEST_P(FieldClassOfKind, ReportsItsOwnClassAndCastsOnlyToItAndToFProperty)
{
    const KindCase& param = GetParam();
    World world;
    UClass* holder = world.DefineClass(L"Holder", {{L"Field", param.kind}});
    FProperty* property = holder->GetPropertyByName(L"Field");
    ASSERT_NE(property, nullptr);

    EXPECT_EQ(property->GetClass(), &param.fieldClass());
    const std::wstring className = property->GetClass()->GetFName().ToString();
    EXPECT_EQ(std::string(className.begin(), className.end()), param.className);
    EXPECT_EQ(property->GetClass()->GetSuperClass(), &FProperty::StaticClass());
    EXPECT_TRUE(property->IsA<FProperty>());
    EXPECT_EQ(CastField<FProperty>(property), property);

    const auto castable = [&](const FFieldClass& other) { return &other == &param.fieldClass(); };
    EXPECT_EQ(CastField<FBoolProperty>(property) != nullptr, castable(FBoolProperty::StaticClass()));
    EXPECT_EQ(CastField<FByteProperty>(property) != nullptr, castable(FByteProperty::StaticClass()));
    EXPECT_EQ(CastField<FIntProperty>(property) != nullptr, castable(FIntProperty::StaticClass()));
    EXPECT_EQ(CastField<FInt64Property>(property) != nullptr, castable(FInt64Property::StaticClass()));
    EXPECT_EQ(CastField<FFloatProperty>(property) != nullptr, castable(FFloatProperty::StaticClass()));
    EXPECT_EQ(CastField<FDoubleProperty>(property) != nullptr, castable(FDoubleProperty::StaticClass()));
    EXPECT_EQ(CastField<FNameProperty>(property) != nullptr, castable(FNameProperty::StaticClass()));
    EXPECT_EQ(CastField<FStrProperty>(property) != nullptr, castable(FStrProperty::StaticClass()));
    EXPECT_EQ(CastField<FObjectProperty>(property) != nullptr, castable(FObjectProperty::StaticClass()));
    EXPECT_EQ(CastField<FStructProperty>(property) != nullptr, castable(FStructProperty::StaticClass()));
    EXPECT_EQ(CastField<FArrayProperty>(property) != nullptr, castable(FArrayProperty::StaticClass()));
    EXPECT_EQ(property->GetClass()->IsChildOf(&FStructProperty::StaticClass()), castable(FStructProperty::StaticClass()));
}

INSTANTIATE_TEST_SUITE_P(Kinds, FieldClassOfKind, testing::ValuesIn(KindCases));

TEST(FieldClass, CastFlagsHoldTheClassAndItsSuperAndCastOfNullIsNull)
{
    const FFieldClass& intClass = FIntProperty::StaticClass();
    EXPECT_TRUE(intClass.HasAllCastFlags(CASTCLASS_FIntProperty | CASTCLASS_FProperty));
    EXPECT_FALSE(intClass.HasAnyCastFlags(CASTCLASS_FInt64Property | CASTCLASS_FFloatProperty));
    EXPECT_TRUE(intClass.IsChildOf(&FProperty::StaticClass()));
    EXPECT_FALSE(FProperty::StaticClass().IsChildOf(&intClass));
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
    EXPECT_NE(CastField<FStructProperty>(entries->GetInner()), nullptr);
    EXPECT_EQ(CastField<FStructProperty>(names->GetInner()), nullptr);
    EXPECT_NE(CastField<FNameProperty>(names->GetInner()), nullptr);
}
} // namespace
