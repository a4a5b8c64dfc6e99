/*
 * Checks that Define turns a WorldDefinition into a World whose structs, classes and functions
 * carry properties named and ordered as in the definition. It also checks that a copy of the
 * shared Halvern definition can be edited without changing it, that a class finds its super by
 * name, and that unknown names raise Misuse with the name in its message. Names and PropertyNames
 * turn both sides into plain name lists, so each comparison covers the names and their order.
 */
#include <StandIn/HalvernWorld.hpp>
#include <StandIn/WorldDefinition.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using RC::StandIn::FieldList;
using RC::StandIn::Misuse;
using RC::StandIn::World;
using RC::StandIn::WorldDefinition;

// Field names in the order the definition lists them.
std::vector<std::wstring> Names(const FieldList& fields)
{
    std::vector<std::wstring> names;
    for (const auto& field : fields)
    {
        names.push_back(field.name);
    }
    return names;
}

// Names in the order GetChildProperties yields them, so comparing with Names also checks the
// order.
std::vector<std::wstring> PropertyNames(const RC::Unreal::UStruct& type)
{
    std::vector<std::wstring> names;
    for (const auto& property : type.GetChildProperties())
    {
        names.push_back(property->GetName());
    }
    return names;
}

TEST(HalvernWorld, BuildsEveryTypeAndFunctionWithItsFieldsInOrder)
{
    const WorldDefinition& halvern = RC::StandIn::HalvernWorld();
    World world;
    RC::StandIn::Define(world, halvern);
    for (const auto& type : halvern.structs)
    {
        ASSERT_NE(world.FindStruct(type.name), nullptr);
        EXPECT_EQ(PropertyNames(*world.FindStruct(type.name)), Names(type.fields));
    }
    for (const auto& type : halvern.classes)
    {
        ASSERT_NE(world.FindClass(type.name), nullptr);
        EXPECT_EQ(PropertyNames(*world.FindClass(type.name)), Names(type.fields));
    }
    // Fixes the count, so that an empty function list cannot pass the loop below without checking
    // anything.
    ASSERT_EQ(halvern.functions.size(), 16U);
    for (const auto& function : halvern.functions)
    {
        EXPECT_TRUE(function.path.starts_with(RC::StandIn::HalvernControllerPath));
        ASSERT_NE(world.FindFunction(function.path), nullptr);
        EXPECT_EQ(PropertyNames(*world.FindFunction(function.path)), Names(function.params));
    }
}

TEST(WorldDefinition, ACopyIsEditedApartFromTheOriginal)
{
    // A copy by value of the shared definition; the check at the end shows the edits stayed in the
    // copy.
    WorldDefinition copy = RC::StandIn::HalvernWorld();
    copy.Fields(L"Money").push_back({L"Cents", L"int32"});
    copy.Params(RC::StandIn::HalvernFunctionPath(L"ServerPickupCargo")).clear();

    World world;
    RC::StandIn::Define(world, copy);
    EXPECT_NE(world.FindStruct(L"Money")->FindPropertyInChain(L"Cents"), nullptr);
    EXPECT_TRUE(world.FindFunction(RC::StandIn::HalvernFunctionPath(L"ServerPickupCargo"))->GetChildProperties().empty());
    EXPECT_EQ(Names(RC::StandIn::HalvernWorld().Fields(L"Money")), std::vector<std::wstring>{L"BaseValue"});
}

TEST(WorldDefinition, ClassesTakeTheirSuperByName)
{
    // Aggregate order is structs, classes, functions: no structs, Base with no super, Derived
    // naming Base as its super, no functions.
    const WorldDefinition definition{
        {}, {{L"Base", {{L"Id", L"int32"}}, {}}, {L"Derived", {{L"Extra", L"bool"}}, L"Base"}}, {}};
    World world;
    RC::StandIn::Define(world, definition);
    EXPECT_EQ(world.FindClass(L"Derived")->GetSuperStruct(), world.FindClass(L"Base"));
}

TEST(WorldDefinition, UnknownNamesAreMisuseThatNamesThem)
{
    WorldDefinition definition = RC::StandIn::HalvernWorld();
    EXPECT_THAT([&] { definition.Fields(L"Spaceship"); }, testing::ThrowsMessage<Misuse>(testing::HasSubstr("Spaceship")));
    EXPECT_THAT([&] { definition.Params(L"/Script/Halvern.Nobody:Nothing"); },
                testing::ThrowsMessage<Misuse>(testing::HasSubstr("/Script/Halvern.Nobody:Nothing")));

    // A class whose super names no class in the definition, so Define must throw and quote that
    // name.
    const WorldDefinition orphan{{}, {{L"Orphan", {}, L"Missing"}}, {}};
    World world;
    EXPECT_THAT([&] { RC::StandIn::Define(world, orphan); }, testing::ThrowsMessage<Misuse>(testing::HasSubstr("'Missing'")));
}
} // namespace
