/*
 * Checks how property lookup by name behaves on each kind of type that a StandIn::World builds.
 * Types makes a fresh world holding a struct, a base class, a derived class, an object of that
 * derived class and a function, and Target maps a case label to one of them. The parametrized test
 * compares the plain lookup against the chain lookup. The cases expect the plain form to find only
 * properties declared on the target itself, with an object answering through its class, and the
 * chain form to also reach base classes. The other tests tie value pointers to the object address
 * plus an offset, and follow a struct property to its type.
 */
#include <StandIn/World.hpp>
#include <Unreal/FProperty.hpp>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace
{
using namespace RC::Unreal;
using RC::StandIn::World;

// A type of each sort: struct, base class, derived class and its object, function.
struct Types
{
    // Declared first because members are built in declaration order, and every initializer below
    // defines its type in this world.
    World world;
    UScriptStruct* money = world.DefineStruct(L"Money", {{L"BaseValue", L"int64"}});
    UClass* base = world.DefineClass(L"Base", {{L"BaseField", L"int32"}});
    // Base is passed as the super class, which is where chain lookups climb to; Pay's kind names
    // the Money struct defined above.
    UClass* derived = world.DefineClass(L"Derived", {{L"OwnField", L"int32"}, {L"Pay", L"Money"}}, base);
    UFunction* function = world.DefineFunction(L"/Script/Test.Derived:Act", {{L"Param", L"bool"}});
    UObject* object = world.NewObject(derived);

    UObject* Target(const std::string& which) const
    {
        const std::pair<const char*, UObject*> targets[] = {
            {"object", object}, {"derived", derived}, {"base", base}, {"struct", money}, {"function", function}};
        for (const auto& [name, target] : targets)
        {
            if (which == name)
            {
                return target;
            }
        }
        // An unknown label throws, so a misspelt case fails instead of silently looking up on some
        // other target.
        throw std::invalid_argument("unknown lookup target " + which);
    }
};

struct LookupCase
{
    std::string target;
    std::wstring name;
    bool plain;
    bool chain;
};

// Narrows the wide name one character at a time, which is enough for the ASCII names the cases
// use.
void PrintTo(const LookupCase& lookup, std::ostream* out)
{
    *out << lookup.target << " " << std::string(lookup.name.begin(), lookup.name.end());
}

class Lookup : public testing::TestWithParam<LookupCase>
{
};

TEST_P(Lookup, PlainFormSearchesOwnPropertiesAndChainFormAlsoTheSupers)
{
    const auto& param = GetParam();
    Types types;
    const auto* target = types.Target(param.target);

    const auto* plain = target->GetPropertyByName(param.name.c_str());
    const auto* chain = target->GetPropertyByNameInChain(param.name.c_str());
    EXPECT_EQ(plain != nullptr, param.plain);
    EXPECT_EQ(chain != nullptr, param.chain);
    // The name is checked only on a hit; a miss has already been judged against the expectation
    // above.
    if (plain != nullptr)
    {
        EXPECT_EQ(plain->GetName(), param.name);
    }
    if (chain != nullptr)
    {
        EXPECT_EQ(chain->GetName(), param.name);
    }
}

// For example, object with BaseField: BaseField is declared on Base, so only the chain from
// Derived up to Base finds it. Base with OwnField misses in both forms because the chain only goes
// upward, and a function's Param never shows up on a class or object.
INSTANTIATE_TEST_SUITE_P(
    Scopes, Lookup,
    testing::Values(LookupCase{"object", L"OwnField", true, true}, LookupCase{"object", L"BaseField", false, true},
                    LookupCase{"object", L"Missing", false, false}, LookupCase{"object", L"Param", false, false},
                    LookupCase{"derived", L"OwnField", true, true}, LookupCase{"derived", L"BaseField", false, true},
                    LookupCase{"base", L"OwnField", false, false}, LookupCase{"base", L"BaseField", true, true},
                    LookupCase{"struct", L"BaseValue", true, true}, LookupCase{"struct", L"OwnField", false, false},
                    LookupCase{"function", L"Param", true, true}, LookupCase{"function", L"OwnField", false, false}));

TEST(Lookup, ValuePointersAreTheObjectPlusTheOffsetOrNull)
{
    Types types;
    auto* bytes = reinterpret_cast<uint8*>(types.object);
    // Each offset comes from the class that declares the field, found with FindOwnProperty, so the
    // expected pointers do not depend on the lookups under test.
    const auto ownOffset = types.derived->FindOwnProperty(L"OwnField")->GetOffset_Internal();
    const auto baseOffset = types.base->FindOwnProperty(L"BaseField")->GetOffset_Internal();

    EXPECT_EQ(types.object->GetValuePtrByPropertyName(L"OwnField"), bytes + ownOffset);
    EXPECT_EQ(types.object->GetValuePtrByPropertyNameInChain(L"OwnField"), bytes + ownOffset);
    // The plain form does not see the inherited field, so it yields no pointer at all rather than
    // a wrong one.
    EXPECT_EQ(types.object->GetValuePtrByPropertyName(L"BaseField"), nullptr);
    EXPECT_EQ(types.object->GetValuePtrByPropertyNameInChain(L"BaseField"), bytes + baseOffset);
    EXPECT_EQ(types.object->GetValuePtrByPropertyNameInChain(L"Missing"), nullptr);
}

TEST(Lookup, AStructPropertyLeadsToItsTypeWhoseFieldsAreFoundOnTheType)
{
    Types types;
    const auto* pay = dynamic_cast<const FStructProperty*>(types.object->GetPropertyByNameInChain(L"Pay"));
    // ASSERT ends the test here so the next line never dereferences a null pointer.
    ASSERT_NE(pay, nullptr);
    ASSERT_EQ(pay->GetStruct().Get(), types.money);
    EXPECT_NE(pay->GetStruct().Get()->GetPropertyByNameInChain(L"BaseValue"), nullptr);
}
} // namespace
