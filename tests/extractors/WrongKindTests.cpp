// A game update that changes the kind of a property the mod reads must not crash the game or
// leak a value read from the wrong kind: every such property is handled exactly as a missing
// one. Each case runs a family's call three times, each in its own types: as the game defines
// it, with the one field declared with another kind, and with that field left out. The second
// run must give the third's event and lines, and the third must differ from the first, so that
// the field is one the family really reads.
#include <extractors/Extractors.hpp>

#include <ExtractorWorld.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace
{
using RC::StandIn::ArrayValue;
using RC::StandIn::FieldList;
using RC::StandIn::LogLine;
using RC::StandIn::StructValue;
using RC::StandIn::Value;
using RC::StandIn::Vector3;
using RC::Unreal::FGuid;
using RC::Unreal::UClass;
using RC::Unreal::UObject;

struct Family;

// One field of a family's types (or of the hooked function's parameters, type "params")
// declared with another kind.
struct WrongKind
{
    const char* name;
    const Family* family;
    const wchar_t* type;
    const wchar_t* field;
    const wchar_t* kind;
};

std::ostream& operator<<(std::ostream& out, const WrongKind& wrong)
{
    return out << wrong.name;
}

enum class Variant
{
    AsDefined,
    WrongKind,
    Missing,
};

// The types of one run: every type name carries the run's suffix, and the field under test
// keeps its kind, takes the case's kind, or is left out.
class Layout
{
public:
    Layout(const WrongKind& wrong, Variant variant, std::wstring suffix)
        : Wrong(wrong), Change(variant), Suffix(std::move(suffix))
    {
    }

    std::wstring Name(std::wstring_view type) const { return std::wstring(type) + Suffix; }
    std::wstring ArrayOf(std::wstring_view type) const { return L"array<" + Name(type) + L">"; }

    FieldList Fields(std::wstring_view type, FieldList fields) const
    {
        for (auto field = fields.begin(); field != fields.end(); ++field)
        {
            if (Targets(type, field->name))
            {
                Applied = true;
                if (Change == Variant::Missing)
                {
                    fields.erase(field);
                    break;
                }
                field->kind = Wrong.kind;
            }
        }
        return fields;
    }

    // A value of the case's kind that no read of the expected kind may take for its own: a
    // pointer, a name index or a text pointer that leads nowhere.
    StructValue Values(std::wstring_view type, StructValue values) const
    {
        std::erase_if(values, [&](const auto& value) { return Targets(type, value.first); });
        if (Change == Variant::WrongKind && Targets(type, Wrong.field))
        {
            if (auto poison = Poison())
            {
                values.emplace_back(Wrong.field, *poison);
            }
        }
        return values;
    }

    bool WasApplied() const { return Applied || Change == Variant::AsDefined; }

private:
    bool Targets(std::wstring_view type, std::wstring_view field) const
    {
        return Change != Variant::AsDefined && type == Wrong.type && field == Wrong.field;
    }

    std::optional<Value> Poison() const
    {
        const std::wstring_view kind = Wrong.kind;
        if (kind == L"int64")
        {
            return Value(RC::Unreal::int64{0x0000'7EAD'BEEF'0001});
        }
        if (kind == L"int32")
        {
            return Value(0x0BADF00D);
        }
        if (kind == L"uint8")
        {
            return Value(0xAB);
        }
        if (kind == L"bool")
        {
            return Value(true);
        }
        if (kind == L"float" || kind == L"double")
        {
            return Value(2.5);
        }
        if (kind == L"name" || kind == L"string")
        {
            return Value(L"Poison");
        }
        if (kind == L"array<int64>")
        {
            return Value(ArrayValue{RC::Unreal::int64{1}, RC::Unreal::int64{1}});
        }
        return std::nullopt; // structs, other arrays and objects stay zero
    }

    const WrongKind& Wrong;
    Variant Change;
    std::wstring Suffix;
    mutable bool Applied{false};
};

// What one run calls: the arguments, and the object the call runs on (a new player when null).
struct Call
{
    StructValue args;
    UObject* self{nullptr};
};

// A hooked call: its extractor, its parameters, and how one run builds its types and objects.
struct Family
{
    const char* event;
    EventExtractor extractor;
    std::function<FieldList(const Layout&)> params;
    std::function<Call(PlayerWorld&, const Layout&)> build;
};

// Parameters that name no type of the run.
std::function<FieldList(const Layout&)> Params(FieldList params)
{
    return [params = std::move(params)](const Layout&) { return params; };
}

// The stored data (or "dropped") and the lines of one call.
using Outcome = std::pair<std::string, std::vector<LogLine>>;

class WrongKindTest : public ExtractorTest, public testing::WithParamInterface<WrongKind>
{
protected:
    void Check()
    {
        const Family& family = *GetParam().family;
        Hook(family.event, {}, family.extractor);
        const Outcome asDefined = RunAs(family, Variant::AsDefined, L"_defined");
        const Outcome wrongKind = RunAs(family, Variant::WrongKind, L"_wrong");
        const Outcome missing = RunAs(family, Variant::Missing, L"_missing");
        EXPECT_EQ(wrongKind.first, missing.first);
        EXPECT_EQ(wrongKind.second, missing.second);
        EXPECT_NE(asDefined, missing) << "the field does not change what the family gives";
    }

private:
    Outcome RunAs(const Family& family, Variant variant, const std::wstring& suffix)
    {
        const Layout layout(GetParam(), variant, suffix);
        const Call call = family.build(world, layout);
        Redefine(layout.Fields(L"params", family.params(layout)));
        const auto data = Run(layout.Values(L"params", call.args), RC::StandIn::CallMode::Native, call.self);
        EXPECT_TRUE(layout.WasApplied()) << "no field " << GetParam().name;
        return {data ? boost::json::serialize(*data) : "dropped", Lines()};
    }
};

TEST_P(WrongKindTest, IsHandledAsTheMissingField)
{
    Check();
}

// The money struct of one run; its first 8 bytes differ from its "BaseValue".
std::wstring DefineMoney(PlayerWorld& world, const Layout& layout)
{
    const std::wstring name = layout.Name(L"Money");
    if (world.FindStruct(name) == nullptr)
    {
        world.DefineStruct(name, layout.Fields(L"Money", {{L"RawAmount", L"int64"}, {L"BaseValue", L"int64"}}));
    }
    return name;
}

Value Money(const Layout& layout, RC::Unreal::int64 raw, RC::Unreal::int64 baseValue)
{
    return layout.Values(L"Money", {{L"RawAmount", raw}, {L"BaseValue", baseValue}});
}

// The cargo of the cargo calls (ServerCargoArrived, ServerLoadCargo, ServerDespawnCargo).
UObject* NewCargo(PlayerWorld& world, const Layout& layout)
{
    const std::wstring money = DefineMoney(world, layout);
    UClass* cls = world.FindClass(layout.Name(L"Cargo"));
    cls = cls != nullptr ? cls
                         : world.DefineClass(layout.Name(L"Cargo"),
                                    layout.Fields(L"Cargo", {{L"Net_CargoKey", L"name"},
                                                             {L"Net_DeliveryId", L"int32"},
                                                             {L"Net_Payment", money},
                                                             {L"Net_Damage", L"float"},
                                                             {L"Net_Weight", L"float"},
                                                             {L"Net_TimeLeftSeconds", L"float"},
                                                             {L"Net_DestinationLocation", L"vector"},
                                                             {L"Net_SenderAbsoluteLocation", L"vector"}}));
    return world.NewObject(cls, layout.Values(L"Cargo", {{L"Net_CargoKey", L"Tea"},
                                                         {L"Net_DeliveryId", 7},
                                                         {L"Net_Payment", Money(layout, 1, 1500)},
                                                         {L"Net_Damage", 0.5},
                                                         {L"Net_Weight", 12.5},
                                                         {L"Net_TimeLeftSeconds", 30.0},
                                                         {L"Net_DestinationLocation", Vector3{1, 2, 3}},
                                                         {L"Net_SenderAbsoluteLocation", Vector3{4, 5, 6}}}));
}

const Family CargoArrived{"ServerCargoArrived", ExtractCargoArrived, Params({{L"Cargos", L"array<object>"}}),
                          [](PlayerWorld& world, const Layout& layout) {
                              return Call{{{L"Cargos", ArrayValue{NewCargo(world, layout), NewCargo(world, layout)}}}};
                          }};
const Family LoadCargo{"ServerLoadCargo", ExtractLoadCargo, Params({{L"Cargo", L"object"}, {L"bReposition", L"bool"}}),
                       [](PlayerWorld& world, const Layout& layout) {
                           return Call{{{L"Cargo", NewCargo(world, layout)}, {L"bReposition", true}}};
                       }};
const Family DespawnCargo{"ServerDespawnCargo", ExtractDespawnCargo, Params({{L"Cargo", L"object"}}),
                          [](PlayerWorld& world, const Layout& layout) {
                              return Call{{{L"Cargo", NewCargo(world, layout)}}};
                          }};

INSTANTIATE_TEST_SUITE_P(
    Cargo, WrongKindTest,
    testing::Values(WrongKind{"CargosAsArrayOfNumbers", &CargoArrived, L"params", L"Cargos", L"array<int64>"},
                    WrongKind{"CargosAsObject", &CargoArrived, L"params", L"Cargos", L"object"},
                    WrongKind{"ArrivedCargoKeyAsNumber", &CargoArrived, L"Cargo", L"Net_CargoKey", L"int64"},
                    WrongKind{"CargoAsNumber", &DespawnCargo, L"params", L"Cargo", L"int64"},
                    WrongKind{"CargoAsStruct", &LoadCargo, L"params", L"Cargo", L"guid"},
                    WrongKind{"RepositionAsByte", &LoadCargo, L"params", L"bReposition", L"uint8"},
                    WrongKind{"CargoKeyAsNumber", &DespawnCargo, L"Cargo", L"Net_CargoKey", L"int64"},
                    WrongKind{"CargoKeyAsString", &DespawnCargo, L"Cargo", L"Net_CargoKey", L"string"},
                    WrongKind{"DeliveryIdAsFloat", &DespawnCargo, L"Cargo", L"Net_DeliveryId", L"float"},
                    WrongKind{"PaymentAsNumber", &DespawnCargo, L"Cargo", L"Net_Payment", L"int64"},
                    WrongKind{"BaseValueAsDouble", &DespawnCargo, L"Money", L"BaseValue", L"double"},
                    WrongKind{"DamageAsInt32", &DespawnCargo, L"Cargo", L"Net_Damage", L"int32"},
                    WrongKind{"WeightAsStruct", &LoadCargo, L"Cargo", L"Net_Weight", L"guid"},
                    WrongKind{"DestinationAsNumber", &DespawnCargo, L"Cargo", L"Net_DestinationLocation", L"int64"},
                    WrongKind{"SenderLocationAsGuid", &DespawnCargo, L"Cargo", L"Net_SenderAbsoluteLocation",
                              L"guid"}),
    CaseName());

// The pickup's cargo, moved last by another player whose GUID the event names.
const Family PickupCargo{
    "ServerPickupCargo", ExtractPickupCargo, Params({{L"Cargo", L"object"}}), [](PlayerWorld& world, const Layout& layout) {
        UClass* stateClass =
            world.DefineClass(layout.Name(L"PreviousState"), layout.Fields(L"PreviousState", {{L"CharacterGuid", L"guid"}}));
        UClass* controllerClass = world.DefineClass(layout.Name(L"PreviousController"),
                                                    layout.Fields(L"PreviousController", {{L"PlayerState", L"object"}}));
        UObject* state = world.NewObject(stateClass, layout.Values(L"PreviousState", {{L"CharacterGuid", FGuid{1, 2, 3, 4}}}));
        UObject* controller =
            world.NewObject(controllerClass, layout.Values(L"PreviousController", {{L"PlayerState", state}}));
        const std::wstring money = DefineMoney(world, layout);
        UClass* cargoClass = world.DefineClass(layout.Name(L"PickupCargo"),
                                               layout.Fields(L"PickupCargo", {{L"Net_CargoKey", L"name"},
                                                                              {L"Net_DeliveryId", L"int32"},
                                                                              {L"Net_Damage", L"float"},
                                                                              {L"Net_Weight", L"float"},
                                                                              {L"Net_TimeLeftSeconds", L"float"},
                                                                              {L"Net_Payment", money},
                                                                              {L"Net_OwnerName", L"string"},
                                                                              {L"Server_LastMovementOwnerPC", L"object"}}));
        UObject* cargo = world.NewObject(cargoClass, layout.Values(L"PickupCargo", {{L"Net_CargoKey", L"Tea"},
                                                                                    {L"Net_DeliveryId", 7},
                                                                                    {L"Net_Damage", 0.5},
                                                                                    {L"Net_Weight", 12.5},
                                                                                    {L"Net_TimeLeftSeconds", 30.0},
                                                                                    {L"Net_Payment", Money(layout, 1, 1500)},
                                                                                    {L"Net_OwnerName", L"Ann"},
                                                                                    {L"Server_LastMovementOwnerPC", controller}}));
        return Call{{{L"Cargo", cargo}}};
    }};

INSTANTIATE_TEST_SUITE_P(
    Pickup, WrongKindTest,
    testing::Values(WrongKind{"CargoAsNumber", &PickupCargo, L"params", L"Cargo", L"int64"},
                    WrongKind{"CargoKeyAsNumber", &PickupCargo, L"PickupCargo", L"Net_CargoKey", L"int64"},
                    WrongKind{"DeliveryIdAsFloat", &PickupCargo, L"PickupCargo", L"Net_DeliveryId", L"float"},
                    WrongKind{"TimeLeftAsInt32", &PickupCargo, L"PickupCargo", L"Net_TimeLeftSeconds", L"int32"},
                    WrongKind{"PaymentAsNumber", &PickupCargo, L"PickupCargo", L"Net_Payment", L"int64"},
                    WrongKind{"BaseValueAsDouble", &PickupCargo, L"Money", L"BaseValue", L"double"},
                    WrongKind{"OwnerNameAsNumber", &PickupCargo, L"PickupCargo", L"Net_OwnerName", L"int64"},
                    WrongKind{"OwnerNameAsName", &PickupCargo, L"PickupCargo", L"Net_OwnerName", L"name"},
                    WrongKind{"PreviousOwnerAsNumber", &PickupCargo, L"PickupCargo", L"Server_LastMovementOwnerPC",
                              L"int64"},
                    WrongKind{"PreviousPlayerStateAsNumber", &PickupCargo, L"PreviousController", L"PlayerState",
                              L"int64"},
                    WrongKind{"PreviousGuidAsNumber", &PickupCargo, L"PreviousState", L"CharacterGuid", L"int32"},
                    WrongKind{"PreviousGuidAsVector", &PickupCargo, L"PreviousState", L"CharacterGuid", L"vector"}),
    CaseName());

const Family TeleportCharacter{
    "ServerTeleportCharacter", ExtractTeleportCharacter,
    Params({{L"AbsoluteLocation", L"vector"}, {L"bCharge", L"bool"}, {L"bIsRespawn", L"bool"}}),
    [](PlayerWorld&, const Layout&) {
        return Call{{{L"AbsoluteLocation", Vector3{1, 2, 3}}, {L"bCharge", true}, {L"bIsRespawn", false}}};
    }};
const Family RespawnCharacter{"ServerRespawnCharacter", ExtractRespawnCharacter, Params({{L"AbsoluteLocation", L"vector"}}),
                              [](PlayerWorld&, const Layout&) {
                                  return Call{{{L"AbsoluteLocation", Vector3{1, 2, 3}}}};
                              }};

INSTANTIATE_TEST_SUITE_P(
    Movement, WrongKindTest,
    testing::Values(WrongKind{"LocationAsNumber", &TeleportCharacter, L"params", L"AbsoluteLocation", L"int64"},
                    WrongKind{"LocationAsGuid", &RespawnCharacter, L"params", L"AbsoluteLocation", L"guid"},
                    WrongKind{"ChargeAsInt32", &TeleportCharacter, L"params", L"bCharge", L"int32"},
                    WrongKind{"RespawnFlagAsByte", &TeleportCharacter, L"params", L"bIsRespawn", L"uint8"}),
    CaseName());

const Family PatrolPoint{"ServerArrivedAtPolicePatrolPoint", ExtractArrivedAtPolicePatrolPoint,
                         Params({{L"PatrolPointId", L"int32"}}),
                         [](PlayerWorld&, const Layout&) { return Call{{{L"PatrolPointId", -3}}}; }};
const Family PullOverResponse{"ServerSelectPolicePullOverPenaltyResponse", ExtractSelectPolicePullOverPenaltyResponse,
                              Params({{L"bWarningOnly", L"bool"}}),
                              [](PlayerWorld&, const Layout&) { return Call{{{L"bWarningOnly", true}}}; }};

INSTANTIATE_TEST_SUITE_P(
    Police, WrongKindTest,
    testing::Values(WrongKind{"PatrolPointAsFloat", &PatrolPoint, L"params", L"PatrolPointId", L"float"},
                    WrongKind{"PatrolPointAsStruct", &PatrolPoint, L"params", L"PatrolPointId", L"guid"},
                    WrongKind{"WarningOnlyAsByte", &PullOverResponse, L"params", L"bWarningOnly", L"uint8"},
                    WrongKind{"WarningOnlyAsVector", &PullOverResponse, L"params", L"bWarningOnly", L"vector"}),
    CaseName());

// A signed contract, and a player whose first company has a contract in progress.
const Family SignContract{
    "ServerSignContract", ExtractSignContract,
    [](const Layout& layout) { return FieldList{{L"Cargo", L"object"}, {L"Contract", layout.Name(L"Contract")}}; },
    [](PlayerWorld& world, const Layout& layout) {
        const std::wstring money = DefineMoney(world, layout);
        world.DefineStruct(layout.Name(L"Contract"), layout.Fields(L"Contract", {{L"Item", L"string"},
                                                                                  {L"Amount", L"float"},
                                                                                  {L"CompletionPayment", money},
                                                                                  {L"Cost", money}}));
        world.DefineStruct(layout.Name(L"ContractInProgress"),
                           layout.Fields(L"ContractInProgress", {{L"Serial", L"int32"}, {L"Guid", L"guid"}}));
        world.DefineStruct(layout.Name(L"Company"),
                           layout.Fields(L"Company", {{L"Name", L"string"},
                                                      {L"ContractsInProgress", layout.ArrayOf(L"ContractInProgress")}}));
        UClass* player = world.DefineClass(layout.Name(L"ContractPlayer"),
                                           layout.Fields(L"ContractPlayer", {{L"Companies", layout.ArrayOf(L"Company")}}),
                                           world.ControllerClass);
        const ArrayValue contracts{
            layout.Values(L"ContractInProgress", {{L"Serial", 1}, {L"Guid", FGuid{1, 2, 3, 4}}})};
        const ArrayValue companies{layout.Values(L"Company", {{L"Name", L"Haulers"}, {L"ContractsInProgress", contracts}})};
        const StructValue terms = layout.Values(L"Contract", {{L"Item", L"Tea"},
                                                              {L"Amount", 2.5},
                                                              {L"CompletionPayment", Money(layout, 1, -100)},
                                                              {L"Cost", Money(layout, 2, 50)}});
        UObject* self = world.NewPlayer(PlayerGuid, player, layout.Values(L"ContractPlayer", {{L"Companies", companies}}));
        return Call{{{L"Contract", terms}}, self};
    }};
const Family ContractCargoDelivered{"ServerContractCargoDelivered", ExtractContractCargoDelivered,
                                    Params({{L"ContractGuid", L"guid"}}), [](PlayerWorld&, const Layout&) {
                                        return Call{{{L"ContractGuid", FGuid{5, 6, 7, 8}}}};
                                    }};

INSTANTIATE_TEST_SUITE_P(
    Contract, WrongKindTest,
    testing::Values(WrongKind{"ContractAsNumber", &SignContract, L"params", L"Contract", L"int64"},
                    WrongKind{"ItemAsNumber", &SignContract, L"Contract", L"Item", L"int64"},
                    WrongKind{"ItemAsName", &SignContract, L"Contract", L"Item", L"name"},
                    WrongKind{"AmountAsInt32", &SignContract, L"Contract", L"Amount", L"int32"},
                    WrongKind{"CompletionPaymentAsNumber", &SignContract, L"Contract", L"CompletionPayment", L"int64"},
                    WrongKind{"BaseValueAsDouble", &SignContract, L"Money", L"BaseValue", L"double"},
                    WrongKind{"CompaniesAsNumber", &SignContract, L"ContractPlayer", L"Companies", L"int64"},
                    WrongKind{"CompaniesAsArrayOfNumbers", &SignContract, L"ContractPlayer", L"Companies",
                              L"array<int64>"},
                    WrongKind{"ContractsInProgressAsNumber", &SignContract, L"Company", L"ContractsInProgress",
                              L"int64"},
                    WrongKind{"ContractGuidMemberAsNumber", &SignContract, L"ContractInProgress", L"Guid", L"int32"},
                    WrongKind{"ContractGuidAsNumber", &ContractCargoDelivered, L"params", L"ContractGuid", L"int64"},
                    WrongKind{"ContractGuidAsVector", &ContractCargoDelivered, L"params", L"ContractGuid", L"vector"}),
    CaseName());

const Family PassengerArrived{
    "ServerPassengerArrived", ExtractPassengerArrived, Params({{L"PassengerComponent", L"object"}}),
    [](PlayerWorld& world, const Layout& layout) {
        const std::wstring money = DefineMoney(world, layout);
        UClass* cls = world.DefineClass(layout.Name(L"Passenger"),
                                        layout.Fields(L"Passenger", {{L"Net_Payment", money},
                                                                     {L"Net_PassengerType", L"uint8"},
                                                                     {L"Net_Distance", L"float"},
                                                                     {L"Net_PassengerFlags", L"int32"},
                                                                     {L"Net_LCComfortSatisfaction", L"int32"},
                                                                     {L"Net_TimeLimitPoint", L"int32"},
                                                                     {L"Net_TimeLimitToDestination", L"float"},
                                                                     {L"Net_TimeLimitToDestinationFromStart", L"float"},
                                                                     {L"Net_SearchAndRescueRadiusRatio", L"float"},
                                                                     {L"Net_DestinationLocation", L"vector"},
                                                                     {L"Net_StartLocation", L"vector"}}));
        UObject* component = world.NewObject(cls, layout.Values(L"Passenger", {{L"Net_Payment", Money(layout, 1500, 9)},
                                                                               {L"Net_PassengerType", 2},
                                                                               {L"Net_Distance", 10.5},
                                                                               {L"Net_PassengerFlags", 3},
                                                                               {L"Net_LCComfortSatisfaction", 4},
                                                                               {L"Net_TimeLimitPoint", 5},
                                                                               {L"Net_TimeLimitToDestination", 6.5},
                                                                               {L"Net_TimeLimitToDestinationFromStart", 7.5},
                                                                               {L"Net_SearchAndRescueRadiusRatio", 0.5},
                                                                               {L"Net_DestinationLocation", Vector3{1, 2, 3}},
                                                                               {L"Net_StartLocation", Vector3{4, 5, 6}}}));
        return Call{{{L"PassengerComponent", component}}};
    }};

// A tow request of a vehicle whose second part is its body.
const Family TowRequestArrived{
    "ServerTowRequestArrived", ExtractTowRequestArrived, Params({{L"TowRequestComponent", L"object"}}),
    [](PlayerWorld& world, const Layout& layout) {
        world.DefineStruct(layout.Name(L"Part"), layout.Fields(L"Part", {{L"Damage", L"float"}, {L"Slot", L"uint8"}}));
        UClass* vehicleClass =
            world.DefineClass(layout.Name(L"Vehicle"), layout.Fields(L"Vehicle", {{L"Net_Parts", layout.ArrayOf(L"Part")}}));
        const ArrayValue parts{layout.Values(L"Part", {{L"Damage", 0.5}, {L"Slot", 0}}),
                               layout.Values(L"Part", {{L"Damage", 0.25}, {L"Slot", 1}})};
        UObject* vehicle = world.NewObject(vehicleClass, layout.Values(L"Vehicle", {{L"Net_Parts", parts}}));
        const std::wstring money = DefineMoney(world, layout);
        UClass* cls = world.DefineClass(layout.Name(L"TowRequest"),
                                        layout.Fields(L"TowRequest", {{L"Net_Payment", money},
                                                                      {L"Net_TowRequestFlags", L"int32"},
                                                                      {L"Net_StartLocation", L"vector"},
                                                                      {L"Net_DestinationAbsoluteLocation", L"vector"}}));
        UObject* component =
            world.NewObject(cls,
                            layout.Values(L"TowRequest", {{L"Net_Payment", Money(layout, 900, 9)},
                                                          {L"Net_TowRequestFlags", 8},
                                                          {L"Net_StartLocation", Vector3{1, 2, 3}},
                                                          {L"Net_DestinationAbsoluteLocation", Vector3{4, 5, 6}}}),
                            vehicle);
        return Call{{{L"TowRequestComponent", component}}};
    }};

INSTANTIATE_TEST_SUITE_P(
    PassengerTow, WrongKindTest,
    testing::Values(
        WrongKind{"PassengerComponentAsNumber", &PassengerArrived, L"params", L"PassengerComponent", L"int64"},
        WrongKind{"PassengerPaymentAsDouble", &PassengerArrived, L"Passenger", L"Net_Payment", L"double"},
        WrongKind{"PassengerPaymentAsStructWithoutBaseValue", &PassengerArrived, L"Passenger", L"Net_Payment", L"guid"},
        WrongKind{"PassengerTypeAsBool", &PassengerArrived, L"Passenger", L"Net_PassengerType", L"bool"},
        WrongKind{"DistanceAsInt32", &PassengerArrived, L"Passenger", L"Net_Distance", L"int32"},
        WrongKind{"PassengerFlagsAsFloat", &PassengerArrived, L"Passenger", L"Net_PassengerFlags", L"float"},
        WrongKind{"TimeLimitPointAsStruct", &PassengerArrived, L"Passenger", L"Net_TimeLimitPoint", L"guid"},
        WrongKind{"RescueRatioAsInt32", &PassengerArrived, L"Passenger", L"Net_SearchAndRescueRadiusRatio", L"int32"},
        WrongKind{"PassengerDestinationAsNumber", &PassengerArrived, L"Passenger", L"Net_DestinationLocation", L"int64"},
        WrongKind{"PassengerStartAsGuid", &PassengerArrived, L"Passenger", L"Net_StartLocation", L"guid"},
        WrongKind{"TowRequestComponentAsNumber", &TowRequestArrived, L"params", L"TowRequestComponent", L"int64"},
        WrongKind{"TowPaymentAsInt32", &TowRequestArrived, L"TowRequest", L"Net_Payment", L"int32"},
        WrongKind{"TowFlagsAsFloat", &TowRequestArrived, L"TowRequest", L"Net_TowRequestFlags", L"float"},
        WrongKind{"TowStartAsNumber", &TowRequestArrived, L"TowRequest", L"Net_StartLocation", L"int64"},
        WrongKind{"PartsAsNumber", &TowRequestArrived, L"Vehicle", L"Net_Parts", L"int64"},
        WrongKind{"PartsAsArrayOfNumbers", &TowRequestArrived, L"Vehicle", L"Net_Parts", L"array<int64>"},
        WrongKind{"SlotAsBool", &TowRequestArrived, L"Part", L"Slot", L"bool"},
        WrongKind{"DamageAsInt32", &TowRequestArrived, L"Part", L"Damage", L"int32"}),
    CaseName());

// A vector of the other engine layout is another kind too: a location parameter defined with
// three floats and read by an engine of three doubles would be read past its end.
TEST_F(ExtractorTest, LocationOfTheOtherEngineLayoutIsNotFound)
{
    SetEngineVersion(4, 27);
    Hook("ServerTeleportVehicle", {{L"AbsoluteLocation", L"vector"}}, ExtractTeleportVehicle);
    SetEngineVersion(5, 3);
    EXPECT_EQ(RunText({{L"AbsoluteLocation", Vector3{1, 2, 3}}}), "dropped");
    EXPECT_EQ(Lines(), (std::vector<LogLine>{{3, L"ServerTeleportVehicle: AbsoluteLocation property not found\n"},
                                             DropLine()}));
}
} // namespace
