/*
 * Tests the passenger-arrival and tow-request extractors, which read a component object passed as
 * a function parameter and copy its members into a JSON object. Both share a table of payment
 * forms: whatever type Net_Payment has, the output is the int64 held in its first 8 bytes. A
 * passenger component must carry every listed member except the rescue radius ratio, or the event
 * is dropped. A tow request needs payment and both locations. It also reads BodyDamage from the
 * first part whose Slot is 1 in the Net_Parts array of the component's outer vehicle, leaving the
 * key out when any link is missing.
 */
#include <extractors/Extractors.hpp>

#include <ExtractorWorld.hpp>

#include <Unreal/FProperty.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace
{
using RC::StandIn::ArrayValue;
using RC::StandIn::CallMode;
using RC::StandIn::FieldList;
using RC::StandIn::LogLine;
using RC::StandIn::StructValue;
using RC::StandIn::Vector3;
using RC::Unreal::FArrayProperty;
using RC::Unreal::FStructProperty;
using RC::Unreal::UObject;

// Payments are money structs whose first 8 bytes differ from their "BaseValue": these hooks
// take all of the first 8 bytes.
const StructValue Payment{{L"RawAmount", RC::Unreal::int64{5'000'001'500}}, {L"BaseValue", 99}};

// The forms of "Net_Payment" that both hooks take, with the amount that their first 8 bytes hold.
struct PaymentForm
{
    // Printed by operator<< as the gtest case name.
    const char* name;
    // Type name given to Net_Payment: either a built-in kind or a struct from
    // DefinePaymentStructs.
    std::wstring kind;
    RC::StandIn::Value value;
    // Expected result of reading the field's first 8 bytes as an int64.
    RC::Unreal::int64 amount;
};

std::ostream& operator<<(std::ostream& out, const PaymentForm& form)
{
    return out << form.name;
}

// The struct types of the payment forms.
void DefinePaymentStructs(RC::StandIn::World& world)
{
    // Each struct puts something other than a plain int64 in its first 8 bytes, or puts it ahead
    // of pointer members. AmountBeforePointers keeps the object and string past byte 8.
    // SmallValues packs an int32, a uint8, a bool and an 8-bit enum. NestedAmount holds the amount
    // one struct deep.
    world.DefineStruct(L"Amount", {{L"Amount", L"int64"}});
    world.DefineStruct(L"AmountBeforePointers", {{L"Amount", L"int64"}, {L"Owner", L"object"}, {L"Note", L"string"}});
    world.DefineStruct(L"SmallValues", {{L"Low", L"int32"}, {L"Tag", L"uint8"}, {L"Flag", L"bool"}, {L"Kind", L"enum8"}});
    world.DefineStruct(L"NestedAmount", {{L"Inner", L"Amount"}, {L"Owner", L"object"}});
    world.DefineStruct(L"Code", {{L"Code", L"name"}});
}

constexpr RC::Unreal::int64 Bit(int position)
{
    // Value of a 1 in the given bit of an int64, used to place a byte at its offset: Bit(32) is
    // byte 4.
    return RC::Unreal::int64{1} << position;
}

// The 8 bytes of a name: its place in the name table, no pointer.
RC::Unreal::int64 NameBytes(const wchar_t* text)
{
    const RC::Unreal::FName name(text);
    RC::Unreal::int64 bytes = 0;
    // Copies the first 8 bytes of the FName. The expected amount for the Name form thus comes from
    // the same name value, not from a fixed number.
    std::memcpy(&bytes, &name, sizeof bytes);
    return bytes;
}

// SmallValues traced: Low 1500 fills bytes 0 to 3, Tag 1 at byte 4 adds Bit(32), Flag true at byte
// 5 adds Bit(40), and Kind 2 at byte 6 adds 2 * Bit(48). For Guid the first part 1500 and the
// second part 1 give 1500 + Bit(32). Int64 -1500 shows that the sign is kept.
const PaymentForm PaymentForms[] = {
    {"Int64", L"int64", RC::Unreal::int64{-1500}, -1500},
    {"UInt64", L"uint64", RC::Unreal::int64{1500}, 1500},
    {"EnumOver64Bits", L"enum64", RC::Unreal::int64{1500}, 1500},
    {"StructOfOneAmount", L"Amount", StructValue{{L"Amount", 1500}}, 1500},
    {"PointersAfterTheFirst8Bytes", L"AmountBeforePointers", StructValue{{L"Amount", 1500}, {L"Note", L"x"}}, 1500},
    {"NumbersBooleansAndEnumerations", L"SmallValues",
     StructValue{{L"Low", 1500}, {L"Tag", 1}, {L"Flag", true}, {L"Kind", 2}}, 1500 + Bit(32) + Bit(40) + 2 * Bit(48)},
    {"NestedStruct", L"NestedAmount", StructValue{{L"Inner", StructValue{{L"Amount", 1500}}}}, 1500},
    {"Guid", L"guid", RC::Unreal::FGuid{1500, 1, 2, 3}, 1500 + Bit(32)},
    {"Name", L"Code", StructValue{{L"Code", L"Fare_7"}}, NameBytes(L"Fare_7")},
};

// fields and values with "Net_Payment" in form.
FieldList PayingIn(const PaymentForm& form, const FieldList& fields)
{
    // Only the type of Net_Payment changes; every other field keeps its type and order.
    return Retyped(fields, L"Net_Payment", form.kind);
}
StructValue PayingIn(const PaymentForm& form, StructValue values)
{
    // The default Payment is removed before the form's value is appended, so the object gets one
    // Net_Payment value.
    values = Without(std::move(values), {L"Net_Payment"});
    values.emplace_back(L"Net_Payment", form.value);
    return values;
}

class PassengerArrived : public ExtractorTest
{
public:
    void SetUp() override
    {
        ExtractorTest::SetUp();
        Money();
        // The component is not the first parameter, so that its offset counts.
        Hook("ServerPassengerArrived", Joined({{L"Reward", L"int32"}}, HalvernParams("ServerPassengerArrived")),
             ExtractPassengerArrived);
    }

    // Field list of the component as HalvernFields gives it; tests remove members from it by name.
    static FieldList ComponentFields() { return HalvernFields(L"PassengerComponent"); }

    static StructValue ComponentValues()
    {
        // Net_Payment uses the shared Payment and should come out as 5000001500. The destination
        // 1.5, 2.5 and -3.5 rounds to 2, 3 and -4, with halves away from zero. Net_PassengerType
        // 200 is checked as unsigned.
        return {{L"Net_Payment", Payment},
                {L"Net_PassengerType", 200},
                {L"Net_Distance", 1234.5},
                {L"Net_PassengerFlags", -1},
                {L"Net_LCComfortSatisfaction", 3},
                {L"Net_TimeLimitPoint", -2},
                {L"Net_TimeLimitToDestination", 60.25},
                {L"Net_TimeLimitToDestinationFromStart", 90.5},
                {L"Net_SearchAndRescueRadiusRatio", 0.75},
                {L"Net_DestinationLocation", Vector3{1.5, 2.5, -3.5}},
                {L"Net_StartLocation", Vector3{}}};
    }

    UObject* Component(const std::vector<std::wstring>& without = {})
    {
        // The counter gives each component a fresh class name, so one test can build several
        // components with different field sets.
        const auto cls = world.DefineClass(L"Passenger" + std::to_wstring(++classes), Without(ComponentFields(), without));
        // The same names are taken out of both fields and values, so the object never sets a field
        // its class lacks.
        return world.NewObject(cls, Without(ComponentValues(), without));
    }

    // Counter for the class names made by Component.
    int classes{0};
};

// Ends in a comma, so either the optional ratio or the locations can follow directly.
const std::string AllPassengerMembers =
    R"("Net_Payment":5000001500,"Net_PassengerType":200,"Net_Distance":1234.5,"Net_PassengerFlags":-1,)"
    R"("Net_LCComfortSatisfaction":3,"Net_TimeLimitPoint":-2,"Net_TimeLimitToDestination":60.25,)"
    R"("Net_TimeLimitToDestinationFromStart":90.5,)";
const std::string PassengerLocations =
    R"("Net_DestinationLocation":{"X":2,"Y":3,"Z":-4},"Net_StartLocation":{"X":0,"Y":0,"Z":0})";

TEST_F(PassengerArrived, WritesEveryFieldOfTheComponent)
{
    const auto data = Run({{L"PassengerComponent", Component()}});
    ASSERT_TRUE(data);
    EXPECT_EQ(boost::json::serialize(*data),
              DataWith(R"("Passenger":{)" + AllPassengerMembers + R"("Net_SearchAndRescueRadiusRatio":0.75,)" +
                       PassengerLocations + "}"));
    // Checks the JSON kind as well as the text: the passenger type is stored as an unsigned
    // number.
    EXPECT_TRUE(data->at("Passenger").at("Net_PassengerType").is_uint64());
    // A successful arrival logs a single level-2 line.
    EXPECT_EQ(Lines(), (std::vector<LogLine>{{2, L"Passenger found\n"}}));
}

TEST_F(PassengerArrived, TheSearchAndRescueRatioIsOptional)
{
    // Without the ratio, every other member is still written and the ratio key is absent.
    EXPECT_EQ(RunText({{L"PassengerComponent", Component({L"Net_SearchAndRescueRadiusRatio"})}}),
              DataWith(R"("Passenger":{)" + AllPassengerMembers + PassengerLocations + "}"));
}

class PassengerWithoutField : public PassengerArrived, public testing::WithParamInterface<std::wstring>
{
};

TEST_P(PassengerWithoutField, DropsTheEventAsMissingInformation)
{
    // Removing any one required member drops the event, with "Missing information" logged after
    // "Passenger found".
    EXPECT_EQ(RunText({{L"PassengerComponent", Component({GetParam()})}}), "dropped");
    EXPECT_EQ(Lines(), (std::vector<LogLine>{{2, L"Passenger found\n"}, {2, L"Missing information\n"}, DropLine()}));
}

// Every member but Net_SearchAndRescueRadiusRatio, which the earlier test shows to be optional.
INSTANTIATE_TEST_SUITE_P(RequiredFields, PassengerWithoutField,
                         testing::Values(L"Net_Payment", L"Net_PassengerType", L"Net_Distance", L"Net_PassengerFlags",
                                         L"Net_LCComfortSatisfaction", L"Net_TimeLimitPoint",
                                         L"Net_TimeLimitToDestination", L"Net_TimeLimitToDestinationFromStart",
                                         L"Net_DestinationLocation", L"Net_StartLocation"));

class PassengerPayment : public PassengerArrived, public testing::WithParamInterface<PaymentForm>
{
};

TEST_P(PassengerPayment, IsTheFirst8BytesOfTheField)
{
    DefinePaymentStructs(world);
    // Unlike Component, this class is named once, because each case builds a single paying
    // component.
    UObject* component = world.NewObject(world.DefineClass(L"PayingPassenger", PayingIn(GetParam(), ComponentFields())),
                                         PayingIn(GetParam(), ComponentValues()));
    const auto data = Run({{L"PassengerComponent", component}});
    ASSERT_TRUE(data);
    // Compared as int64 even for the uint64 and enum forms, since the field's raw first 8 bytes
    // are what is expected.
    EXPECT_EQ(data->at("Passenger").at("Net_Payment").as_int64(), GetParam().amount);
    EXPECT_EQ(Lines(), (std::vector<LogLine>{{2, L"Passenger found\n"}}));
}

INSTANTIATE_TEST_SUITE_P(Forms, PassengerPayment, testing::ValuesIn(PaymentForms), CaseName());

TEST_F(PassengerArrived, DropsTheEventWithoutFunctionParameterBlockOrComponent)
{
    // With no function, nothing is logged before the drop.
    EXPECT_EQ(RunText({{L"PassengerComponent", Component()}}, CallMode::NoFunction), "dropped");
    EXPECT_EQ(Lines(), std::vector<LogLine>{DropLine()});

    EXPECT_EQ(RunText({{L"PassengerComponent", Component()}}, CallMode::NoLocals), "dropped");
    EXPECT_EQ(Lines(), std::vector<LogLine>{DropLine()});

    // A null component is dropped after "Passenger found", so the parameter itself was found.
    EXPECT_EQ(RunText({{L"PassengerComponent", static_cast<UObject*>(nullptr)}}), "dropped");
    EXPECT_EQ(Lines(), (std::vector<LogLine>{{2, L"Passenger found\n"}, DropLine()}));

    // Only Reward is left in the parameter list, so the component parameter cannot be found; that
    // gives a level-3 line.
    Redefine({{L"Reward", L"int32"}});
    EXPECT_EQ(RunText({}), "dropped");
    EXPECT_EQ(Lines(),
              (std::vector<LogLine>{{3, L"ServerPassengerArrived: PassengerComponent property not found\n"}, DropLine()}));
}

class TowRequestArrived : public ExtractorTest
{
public:
    void SetUp() override
    {
        ExtractorTest::SetUp();
        Money();
        // "Slot" is not the first member of a part, so that its offset counts.
        FieldList part = HalvernFields(L"VehiclePart");
        std::ranges::reverse(part);
        // Redefines VehiclePart with its fields in reverse order before any vehicle is built.
        world.DefineStruct(L"VehiclePart", part);
        Hook("ServerTowRequestArrived", Joined({{L"Reward", L"int32"}}, HalvernParams("ServerTowRequestArrived")),
             ExtractTowRequestArrived);
    }

    // One element of Net_Parts; the tests treat slot 1 as the body part whose damage is read.
    static StructValue Part(int slot, double damage) { return {{L"Slot", slot}, {L"Damage", damage}}; }

    // A vehicle whose class has the given fields.
    UObject* Vehicle(const FieldList& fields, const StructValue& values)
    {
        // Each call defines a new class named with the counter, so several vehicles with different
        // fields can share one world.
        return world.NewObject(world.DefineClass(L"Vehicle" + std::to_wstring(++classes), fields), values);
    }

    UObject* VehicleWithParts(const ArrayValue& parts)
    {
        // Uses the full vehicle field list, with only Net_Parts given a value.
        return Vehicle(HalvernFields(L"Vehicle"), {{L"Net_Parts", parts}});
    }

    UObject* Component(UObject* vehicle, const std::vector<std::wstring>& without = {})
    {
        const FieldList fields = HalvernFields(L"TowRequestComponent");
        const StructValue values{{L"Net_Payment", Payment},
                                 {L"Net_TowRequestFlags", -8},
                                 {L"Net_StartLocation", Vector3{0.5, 1.5, 2.5}},
                                 {L"Net_DestinationAbsoluteLocation", Vector3{-0.5, -1.5, -2.5}}};
        const auto cls = world.DefineClass(L"TowRequest" + std::to_wstring(++classes), Without(fields, without));
        // The vehicle is passed as the component's outer object. BodyDamage is read from it, and a
        // null outer is logged as an unresolved vehicle.
        return world.NewObject(cls, Without(values, without), vehicle);
    }

    // A vehicle with one part whose struct holds only member, set to 1.
    UObject* VehicleWithPartOf(const wchar_t* member, const wchar_t* kind)
    {
        // Naming the type after its member keeps the Slot-only and Damage-only part structs apart.
        const std::wstring type = std::wstring(L"PartWith") + member;
        world.DefineStruct(type, {{member, kind}});
        // The lone member is set to 1, so a Slot-only part sits in the body slot but has no damage
        // to read.
        return Vehicle({{L"Net_Parts", L"array<" + type + L">"}},
                       {{L"Net_Parts", ArrayValue{StructValue{{member, 1}}}}});
    }

    std::optional<boost::json::object> Arrive(UObject* component)
    {
        return Run({{L"TowRequestComponent", component}});
    }

    static LogLine Progress(int payment, int start, int destination, int flags)
    {
        // Each number is 1 when the extractor found that member of the component and 0 when it did
        // not. Progress(0, 1, 1, 1) thus means a missing payment.
        return {2, L"ServerTowRequestArrived: Payment=" + std::to_wstring(payment) + L" StartLoc=" +
                       std::to_wstring(start) + L" DestLoc=" + std::to_wstring(destination) +
                       L" Flags=" + std::to_wstring(flags) + L"\n"};
    }

    // Logged first, once the component parameter is found on the function.
    static const LogLine FoundParameter;
    // Logged next, once the parameter holds a component object, before the Progress line.
    static const LogLine GotComponent;

private:
    int classes{0};
};

const LogLine TowRequestArrived::FoundParameter{2, L"ServerTowRequestArrived: found TowRequestComponentProp\n"};
const LogLine TowRequestArrived::GotComponent{2, L"ServerTowRequestArrived: got TowRequestComponent object\n"};

// The start 0.5, 1.5 and 2.5 rounds to 1, 2 and 3; the destination rounds to -1, -2 and -3, with
// halves away from zero.
const std::string TowLocations =
    R"("Net_StartLocation":{"X":1,"Y":2,"Z":3},"Net_DestinationAbsoluteLocation":{"X":-1,"Y":-2,"Z":-3})";

TEST_F(TowRequestArrived, WritesTheRequestWithTheDamageOfTheFirstBodyPart)
{
    // The slot-0 part is skipped, the first slot-1 part gives 0.25, and the later slot-1 part with
    // 0.75 is ignored.
    UObject* vehicle = VehicleWithParts({Part(0, 0.5), Part(1, 0.25), Part(1, 0.75)});
    const auto data = Arrive(Component(vehicle));
    ASSERT_TRUE(data);
    EXPECT_EQ(boost::json::serialize(*data),
              DataWith(R"("TowRequest":{"Net_Payment":5000001500,"Net_TowRequestFlags":-8,)" + TowLocations +
                       R"(,"BodyDamage":0.25})"));
    EXPECT_EQ(Lines(), (std::vector<LogLine>{FoundParameter, GotComponent, Progress(1, 1, 1, 1)}));
}

TEST_F(TowRequestArrived, TheFlagsAreOptional)
{
    // The flags field is gone from the class, so Progress reports it as 0, yet the request is
    // still written without it.
    const auto data = Arrive(Component(VehicleWithParts({Part(1, 2.0)}), {L"Net_TowRequestFlags"}));
    ASSERT_TRUE(data);
    EXPECT_EQ(boost::json::serialize(*data),
              DataWith(R"("TowRequest":{"Net_Payment":5000001500,)" + TowLocations + R"(,"BodyDamage":2.0})"));
    EXPECT_EQ(Lines(), (std::vector<LogLine>{FoundParameter, GotComponent, Progress(1, 1, 1, 0)}));
}

TEST_F(TowRequestArrived, DamageThatIsNotANumberIsNull)
{
    // A NaN damage is written as JSON null rather than dropped.
    const auto data = Arrive(Component(VehicleWithParts({Part(1, std::numeric_limits<double>::quiet_NaN())})));
    ASSERT_TRUE(data);
    EXPECT_EQ(boost::json::serialize(*data),
              DataWith(R"("TowRequest":{"Net_Payment":5000001500,"Net_TowRequestFlags":-8,)" + TowLocations +
                       R"(,"BodyDamage":null})"));
}

TEST_F(TowRequestArrived, WithoutAnOuterVehicleTheRequestIsKeptWithoutDamage)
{
    // With no outer vehicle the request is still written, and a level-3 line follows the Progress
    // line.
    const auto data = Arrive(Component(nullptr));
    ASSERT_TRUE(data);
    EXPECT_EQ(boost::json::serialize(*data),
              DataWith(R"("TowRequest":{"Net_Payment":5000001500,"Net_TowRequestFlags":-8,)" + TowLocations + "}"));
    EXPECT_EQ(Lines(), (std::vector<LogLine>{FoundParameter, GotComponent, Progress(1, 1, 1, 1),
                                             {3, L"ServerTowRequestArrived: could not resolve outer Vehicle\n"}}));
}

struct UndamagedVehicle
{
    const char* name;
    // Built through the fixture, so the vehicle lives in the same world as the component.
    std::function<UObject*(TowRequestArrived&)> vehicle;
};

std::ostream& operator<<(std::ostream& out, const UndamagedVehicle& c)
{
    return out << c.name;
}

class TowRequestWithoutDamage : public TowRequestArrived, public testing::WithParamInterface<UndamagedVehicle>
{
};

TEST_P(TowRequestWithoutDamage, KeepsTheRequestSilently)
{
    const auto data = Arrive(Component(GetParam().vehicle(*this)));
    ASSERT_TRUE(data);
    // Unlike a null outer, none of these cases adds a log line past Progress.
    EXPECT_FALSE(data->at("TowRequest").as_object().contains("BodyDamage"));
    EXPECT_EQ(Lines(), (std::vector<LogLine>{FoundParameter, GotComponent, Progress(1, 1, 1, 1)}));
}

// The part struct type of the vehicle's "Net_Parts".
RC::Unreal::TObjectPtr<RC::Unreal::UScriptStruct>& PartType(UObject* vehicle)
{
    // Assumes Net_Parts is an array of structs. The reference it returns lets a caller null the
    // part's struct type in place.
    auto* inner = static_cast<FArrayProperty*>(vehicle->GetPropertyByNameInChain(L"Net_Parts"))->GetInner();
    return static_cast<FStructProperty*>(inner)->GetStruct();
}

INSTANTIATE_TEST_SUITE_P(
    Vehicles, TowRequestWithoutDamage,
    testing::Values(
        UndamagedVehicle{"NoParts", [](TowRequestArrived& fixture) { return fixture.VehicleWithParts({}); }},
        UndamagedVehicle{"NoBodyPart",
                         [](TowRequestArrived& fixture) {
                             // Parts exist, but none has slot 1.
                             return fixture.VehicleWithParts({TowRequestArrived::Part(0, 0.5), TowRequestArrived::Part(2, 0.5)});
                         }},
        UndamagedVehicle{"NoPartsField", [](TowRequestArrived& fixture) { return fixture.Vehicle({{L"Net_Wheels", L"int32"}}, {}); }},
        UndamagedVehicle{"NoPartElementProperty",
                         [](TowRequestArrived& fixture) {
                             UObject* vehicle = fixture.VehicleWithParts({TowRequestArrived::Part(1, 0.5)});
                             // The array keeps its element but loses its inner property.
                             static_cast<FArrayProperty*>(vehicle->GetPropertyByNameInChain(L"Net_Parts"))->GetInner() =
                                 nullptr;
                             return vehicle;
                         }},
        UndamagedVehicle{"NoPartStructType",
                         [](TowRequestArrived& fixture) {
                             UObject* vehicle = fixture.VehicleWithParts({TowRequestArrived::Part(1, 0.5)});
                             PartType(vehicle) = nullptr;
                             return vehicle;
                         }},
        UndamagedVehicle{"PartWithoutDamage",
                         [](TowRequestArrived& fixture) { return fixture.VehicleWithPartOf(L"Slot", L"uint8"); }},
        UndamagedVehicle{"PartWithoutSlot",
                         [](TowRequestArrived& fixture) { return fixture.VehicleWithPartOf(L"Damage", L"float"); }}),
    CaseName());

class TowPayment : public TowRequestArrived, public testing::WithParamInterface<PaymentForm>
{
};

TEST_P(TowPayment, IsTheFirst8BytesOfTheField)
{
    DefinePaymentStructs(world);
    // No flags value is given, but the class keeps the field, so Progress still reports flags as
    // 1.
    const StructValue values{{L"Net_StartLocation", Vector3{}}, {L"Net_DestinationAbsoluteLocation", Vector3{}}};
    const auto cls = world.DefineClass(L"PayingTowRequest", PayingIn(GetParam(), HalvernFields(L"TowRequestComponent")));
    // The outer vehicle has no parts, so the result has no BodyDamage and only the payment is
    // compared.
    const auto data = Arrive(world.NewObject(cls, PayingIn(GetParam(), values), VehicleWithParts({})));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->at("TowRequest").at("Net_Payment").as_int64(), GetParam().amount);
    EXPECT_EQ(Lines(), (std::vector<LogLine>{FoundParameter, GotComponent, Progress(1, 1, 1, 1)}));
}

INSTANTIATE_TEST_SUITE_P(Forms, TowPayment, testing::ValuesIn(PaymentForms), CaseName());

TEST_F(TowRequestArrived, DropsTheEventWhenTheComponentOrItsCoreFieldsAreMissing)
{
    UObject* vehicle = VehicleWithParts({Part(1, 0.5)});
    // With no function the drop happens before the parameter is looked up, so only the drop line
    // is logged.
    EXPECT_FALSE(Run({{L"TowRequestComponent", Component(vehicle)}}, CallMode::NoFunction));
    EXPECT_EQ(Lines(), std::vector<LogLine>{DropLine()});

    // With no parameter block the parameter is found, but reading its value fails.
    EXPECT_FALSE(Run({{L"TowRequestComponent", Component(vehicle)}}, CallMode::NoLocals));
    EXPECT_EQ(Lines(), (std::vector<LogLine>{FoundParameter,
                                             {3, L"ServerTowRequestArrived: TowRequestComponent container ptr is null\n"},
                                             DropLine()}));

    // A null component object is reported as a null dereference.
    EXPECT_FALSE(Arrive(nullptr));
    EXPECT_EQ(Lines(), (std::vector<LogLine>{FoundParameter,
                                             {3, L"ServerTowRequestArrived: TowRequestComponent deref is null\n"},
                                             DropLine()}));

    const LogLine missingCore{3, L"ServerTowRequestArrived: missing core TowRequest properties\n"};
    // Each core member missing is shown as 0 in Progress, then reported and dropped. Missing flags
    // next to a missing start location change only the flags number.
    EXPECT_FALSE(Arrive(Component(vehicle, {L"Net_Payment"})));
    EXPECT_EQ(Lines(), (std::vector<LogLine>{FoundParameter, GotComponent, Progress(0, 1, 1, 1), missingCore, DropLine()}));
    EXPECT_FALSE(Arrive(Component(vehicle, {L"Net_StartLocation", L"Net_TowRequestFlags"})));
    EXPECT_EQ(Lines(), (std::vector<LogLine>{FoundParameter, GotComponent, Progress(1, 0, 1, 0), missingCore, DropLine()}));
    EXPECT_FALSE(Arrive(Component(vehicle, {L"Net_DestinationAbsoluteLocation"})));
    EXPECT_EQ(Lines(), (std::vector<LogLine>{FoundParameter, GotComponent, Progress(1, 1, 0, 1), missingCore, DropLine()}));

    // With only Reward in the parameter list, the component parameter is reported as not found on
    // the function.
    Redefine({{L"Reward", L"int32"}});
    EXPECT_FALSE(Run({}));
    EXPECT_EQ(Lines(), (std::vector<LogLine>{
                           {3, L"ServerTowRequestArrived: TowRequestComponent property not found on function\n"},
                           DropLine()}));
}
} // namespace
