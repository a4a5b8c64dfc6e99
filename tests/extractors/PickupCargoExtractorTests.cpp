/*
 * Tests the cargo-pickup extractor, which reads a Cargo object parameter and writes its members
 * into a "Cargo" JSON object in a fixed order. Members the cargo class lacks are left out, and the
 * order of the rest stays the same. Only a null cargo, a missing key, a missing parameter or a
 * missing function drops the event. Payment is read from BaseValue and needs a struct type that
 * has it. The previous owner's guid is reached through the last movement owner's PlayerState, and
 * any missing link leaves it out. Failure cases share one table, and each logs one level-3 line
 * before the drop.
 */
#include <extractors/Extractors.hpp>

#include <ExtractorWorld.hpp>

#include <Unreal/FProperty.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace
{
using RC::StandIn::CallMode;
using RC::StandIn::FieldList;
using RC::StandIn::LogLine;
using RC::StandIn::NullText;
using RC::StandIn::StructValue;
using RC::Unreal::FGuid;
using RC::Unreal::FStructProperty;
using RC::Unreal::UObject;

// Printed as each of the four parts in 8 uppercase hex digits, in order, which gives the expected
// "000000010002000300040005FFFFFFFF".
constexpr FGuid PreviousOwnerGuid{0x00000001, 0x00020003, 0x00040005, 0xFFFFFFFF};

class PickupCargo : public ExtractorTest
{
protected:
    void SetUp() override
    {
        ExtractorTest::SetUp();
        Money();
        Hook("ServerPickupCargo", ExtractPickupCargo);
    }

    static FieldList CargoFields() { return HalvernFields(L"Cargo"); }

    // Not static, because the previous owner is a new player object in this fixture's world. The
    // order matters: index 5 is Net_Payment, which a later test replaces by position.
    StructValue CargoValues()
    {
        return {{L"Net_CargoKey", L"Tea"},
                {L"Net_DeliveryId", -7},
                {L"Net_Damage", 0.25},
                {L"Net_Weight", 12.5},
                {L"Net_TimeLeftSeconds", -1.0},
                {L"Net_Payment", StructValue{{L"RawAmount", 1}, {L"BaseValue", 1500}}},
                {L"Net_OwnerName", L"Ann"},
                {L"Server_LastMovementOwnerPC", world.NewPlayer(PreviousOwnerGuid)}};
    }

    // A cargo of its own class, without the named fields.
    UObject* NewCargo(const std::vector<std::wstring>& without = {}, StructValue overrides = {})
    {
        // The counter gives each cargo its own class, so removed fields differ per object.
        const auto cls = world.DefineClass(L"Cargo" + std::to_wstring(++classes), Without(CargoFields(), without));
        UObject* cargo = world.NewObject(cls, Without(CargoValues(), without));
        // Overrides are set after construction, so they replace the default values of fields the
        // class has.
        for (const auto& [field, value] : overrides)
        {
            world.Set(cargo, field, value);
        }
        return cargo;
    }

    std::vector<std::string> KeysOfCargo(UObject* cargo)
    {
        const auto data = Run({{L"Cargo", cargo}});
        // "dropped" stands in for a dropped event, so it compares unequal to any real key list.
        return data ? Keys(data->at("Cargo").as_object()) : std::vector<std::string>{"dropped"};
    }

    int classes{0};
};

TEST_F(PickupCargo, WritesEveryMemberInOrder)
{
    EXPECT_EQ(RunText({{L"Cargo", NewCargo()}}),
              DataWith(R"("Cargo":{"Net_CargoKey":"Tea","Net_DeliveryId":-7,"Net_Damage":0.25,"Net_Weight":12.5,)"
                       R"("Net_TimeLeftSeconds":-1.0,"Net_Payment":1500,"Net_OwnerName":"Ann",)"
                       R"("PreviousOwnerCharacterGuid":"000000010002000300040005FFFFFFFF"})"));
    EXPECT_TRUE(Lines().empty());
}

TEST_F(PickupCargo, AKeyAloneIsEnough)
{
    // Only the key field exists, and the output holds just that key.
    UObject* cargo = world.NewObject(world.DefineClass(L"KeyOnly", Only(CargoFields(), {L"Net_CargoKey"})),
                                     {{L"Net_CargoKey", L"Tea"}});
    EXPECT_EQ(RunText({{L"Cargo", cargo}}), DataWith(R"("Cargo":{"Net_CargoKey":"Tea"})"));
}

struct MissingMembers
{
    const char* name;
    std::vector<std::wstring> without;
    std::vector<std::string> keys;
};

std::ostream& operator<<(std::ostream& out, const MissingMembers& c)
{
    return out << c.name;
}

class PickupCargoWithout : public PickupCargo, public testing::WithParamInterface<MissingMembers>
{
};

TEST_P(PickupCargoWithout, LeavesOutOnlyTheMissingMembersAndKeepsTheOrder)
{
    // The expected keys are the full order minus the removed members.
    EXPECT_EQ(KeysOfCargo(NewCargo(GetParam().without)), GetParam().keys);
}

INSTANTIATE_TEST_SUITE_P(
    Members, PickupCargoWithout,
    testing::Values(
        MissingMembers{"DeliveryId",
                       {L"Net_DeliveryId"},
                       {"Net_CargoKey", "Net_Damage", "Net_Weight", "Net_TimeLeftSeconds", "Net_Payment", "Net_OwnerName",
                        "PreviousOwnerCharacterGuid"}},
        MissingMembers{"Floats",
                       {L"Net_Damage", L"Net_Weight", L"Net_TimeLeftSeconds"},
                       {"Net_CargoKey", "Net_DeliveryId", "Net_Payment", "Net_OwnerName", "PreviousOwnerCharacterGuid"}},
        MissingMembers{"PaymentAndOwner",
                       {L"Net_Payment", L"Net_OwnerName", L"Server_LastMovementOwnerPC"},
                       {"Net_CargoKey", "Net_DeliveryId", "Net_Damage", "Net_Weight", "Net_TimeLeftSeconds"}}),
    CaseName());

TEST_F(PickupCargo, PaymentNeedsAStructTypeWithBaseValue)
{
    UObject* untyped = NewCargo();
    // Nulls the struct type of the Net_Payment property while the field stays.
    static_cast<FStructProperty*>(untyped->GetPropertyByNameInChain(L"Net_Payment"))->GetStruct() = nullptr;

    BareMoney();
    StructValue values = CargoValues();
    // Index 5 is Net_Payment in CargoValues; the bare money value has no BaseValue.
    values[5].second = StructValue{{L"RawAmount", 1500}};
    UObject* bare =
        world.NewObject(world.DefineClass(L"BareMoneyCargo", Retyped(CargoFields(), L"Net_Payment", L"BareMoney")), values);

    // Both cargos lose only Net_Payment; every other member is still written.
    for (UObject* cargo : {untyped, bare})
    {
        EXPECT_EQ(KeysOfCargo(cargo), (std::vector<std::string>{"Net_CargoKey", "Net_DeliveryId", "Net_Damage",
                                                                 "Net_Weight", "Net_TimeLeftSeconds", "Net_OwnerName",
                                                                 "PreviousOwnerCharacterGuid"}));
    }
}

TEST_F(PickupCargo, OwnerNameNeedsCharacterStorage)
{
    // A null text leaves the owner name out, but an empty string is written as "".
    auto data = Run({{L"Cargo", NewCargo({}, {{L"Net_OwnerName", NullText{}}})}});
    ASSERT_TRUE(data);
    EXPECT_FALSE(data->at("Cargo").as_object().contains("Net_OwnerName"));

    data = Run({{L"Cargo", NewCargo({}, {{L"Net_OwnerName", L""}})}});
    ASSERT_TRUE(data);
    EXPECT_EQ(data->at("Cargo").at("Net_OwnerName"), "");
}

TEST_F(PickupCargo, PreviousOwnerNeedsEveryLinkOfTheChain)
{
    const auto stateWithoutGuid = world.DefineClass(L"GuestState", {{L"Name", L"string"}});
    const auto controllerWithoutState = world.DefineClass(L"Spectator", {{L"Name", L"string"}});
    // In order: no owner, an owner class without PlayerState, a null PlayerState, and a
    // PlayerState whose class has no guid.
    const std::vector<UObject*> owners{
        nullptr,
        world.NewObject(controllerWithoutState),
        world.NewObject(world.ControllerClass, {{L"PlayerState", static_cast<UObject*>(nullptr)}}),
        world.NewObject(world.ControllerClass, {{L"PlayerState", world.NewObject(stateWithoutGuid)}}),
    };
    for (UObject* owner : owners)
    {
        const auto data = Run({{L"Cargo", NewCargo({}, {{L"Server_LastMovementOwnerPC", owner}})}});
        ASSERT_TRUE(data);
        const auto& cargo = data->at("Cargo").as_object();
        // The guid key is left out for each broken link while the cargo itself is kept.
        EXPECT_FALSE(cargo.contains("PreviousOwnerCharacterGuid")) << boost::json::serialize(cargo);
        EXPECT_TRUE(cargo.contains("Net_OwnerName"));
    }
}

// Declared ahead so the case table's function type can take the fixture by reference.
class PickupCargoFailure;

struct PickupFailure
{
    const char* name;
    std::function<std::string(PickupCargoFailure&)> run;
    const wchar_t* line;
};

std::ostream& operator<<(std::ostream& out, const PickupFailure& c)
{
    return out << c.name;
}

class PickupCargoFailure : public PickupCargo, public testing::WithParamInterface<PickupFailure>
{
public:
    // Public wrappers give the table's lambdas, which live outside the fixture, a way to reach
    // helpers such as the protected NewCargo.
    std::string Call(const StructValue& args, CallMode mode = CallMode::Native) { return RunText(args, mode); }
    std::string WithoutCargoParameter()
    {
        // The parameter list is replaced by one that has only Item, so the Cargo parameter is not
        // found.
        Redefine({{L"Item", L"object"}});
        return RunText({});
    }
    UObject* Cargo(const std::vector<std::wstring>& without = {}) { return NewCargo(without); }
};

TEST_P(PickupCargoFailure, DropsTheEventWithItsLine)
{
    EXPECT_EQ(GetParam().run(*this), "dropped");
    EXPECT_EQ(Lines(), (std::vector<LogLine>{{3, GetParam().line}, DropLine()}));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, PickupCargoFailure,
    testing::Values(
        // The function stored before the code pointer is not looked at by this hook.
        PickupFailure{"OnlyScriptFunction",
                      [](PickupCargoFailure& f) {
                          return f.Call({{L"Cargo", f.Cargo()}}, CallMode::Script);
                      },
                      L"ServerPickupCargo: FunctionBeingExecuted is null\n"},
        PickupFailure{"NoCargoParameter",
                      [](PickupCargoFailure& f) { return f.WithoutCargoParameter(); },
                      L"ServerPickupCargo: Cargo property not found\n"},
        PickupFailure{"NullCargo",
                      [](PickupCargoFailure& f) { return f.Call({{L"Cargo", static_cast<UObject*>(nullptr)}}); },
                      L"ServerPickupCargo: Cargo object is null\n"},
        PickupFailure{"NoParameterBlock",
                      [](PickupCargoFailure& f) {
                          // A call with no parameter block logs the same line as a null cargo.
                          return f.Call({{L"Cargo", f.Cargo()}}, CallMode::NoLocals);
                      },
                      L"ServerPickupCargo: Cargo object is null\n"},
        PickupFailure{"NoCargoKey",
                      [](PickupCargoFailure& f) {
                          // Without Net_CargoKey the event is dropped, although the other missing
                          // members tested earlier are only left out.
                          return f.Call({{L"Cargo", f.Cargo({L"Net_CargoKey"})}});
                      },
                      L"ServerPickupCargo: CargoKey is null\n"}),
    CaseName());
} // namespace
