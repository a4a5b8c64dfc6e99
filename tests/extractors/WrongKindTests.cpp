// A game update that changes the kind of a property the mod reads must not crash the game or
// leak a value read from the wrong kind: every such property is handled exactly as a missing
// one. Each case runs a family's call three times, each in its own types: as the game defines
// it, with the one field declared with another kind, and with that field left out. The second
// run must give the third's event and lines, and the third must differ from the first, so that
// the field is one the family really reads. The engine also gives some fields in more than one
// form (an 8-bit enumeration as a byte or as an enum property): a field declared in another form
// of the same width and meaning must give the first run's event and lines.
#include <extractors/Extractors.hpp>

#include <ExtractorWorld.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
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

// Declared ahead so that WrongKind can point at its family; the families are namespace-scope
// constants defined further down, and the cases take their addresses.
struct Family;

// One field of a family's types (or of the hooked function's parameters, type "params")
// declared with another kind; for a form the reads take, the value it then holds, when the
// defined value does not fit it.
struct WrongKind
{
    // Unique label of the case; it is also all that operator<< prints.
    const char* name;
    // Non-owning pointer to a namespace-scope constant that outlives every test.
    const Family* family;
    // A game type name, before the run's suffix is added, or "params" to aim at an argument of the
    // hooked function.
    const wchar_t* type;
    const wchar_t* field;
    // The kind that the field takes in the WrongKind and OtherForm runs, such as "int64",
    // "enum32", "array<int64>" or a struct name.
    const wchar_t* kind;
    // Left empty, the OtherForm run keeps the defined value, because Values then returns its input
    // untouched.
    std::optional<Value> value{};
};

// Prints only the name, so failure output identifies the case without dumping its value.
std::ostream& operator<<(std::ostream& out, const WrongKind& wrong)
{
    return out << wrong.name;
}

// Only AsDefined leaves the types untouched. WrongKind and OtherForm both retype the field to the
// case's kind and differ only in the value written into it. Missing drops both the field and its
// value.
enum class Variant
{
    AsDefined,
    WrongKind,
    OtherForm, // of the same width and meaning
    Missing,
};

// The types of one run, derived from the game's: every type name carries the run's suffix, and
// the field under test keeps its kind, takes the case's kind, or is left out.
class Layout
{
public:
    // Keeps a reference to the case, so the case must outlive the layout; in RunAs both come from
    // GetParam().
    Layout(const WrongKind& wrong, Variant variant, std::wstring suffix)
        : Wrong(wrong), Change(variant), Suffix(std::move(suffix))
    {
    }

    // Each run has its own suffix, so the types it defines never collide with an earlier run's in
    // the same test; for example Money becomes Money_wrong in the WrongKind run.
    std::wstring Name(std::wstring_view type) const { return std::wstring(type) + Suffix; }

    // The game's fields of type after the fields front, which put them at other offsets.
    FieldList Fields(std::wstring_view type, FieldList front = {}) const
    {
        // The front fields come first, then the game's fields with their struct kinds renamed into
        // the run, and then the run's change. A game field therefore sits after every front field.
        return Changed(type, Joined(std::move(front), InRun(HalvernFields(type))));
    }

    // The game's parameters of the function named event after the parameters front.
    FieldList Params(std::string_view event, FieldList front = {}) const
    {
        // Same steps under the type name "params", which is how a case aims at an argument rather
        // than at a struct member.
        return Changed(L"params", Joined(std::move(front), InRun(HalvernParams(event))));
    }

    // fields of type with the run's change to the field under test.
    FieldList Changed(std::wstring_view type, FieldList fields) const
    {
        // Every AsDefined run, and every type other than the case's, passes through unchanged.
        if (Change == Variant::AsDefined || type != Wrong.type)
        {
            return fields;
        }
        // Latches true once any list of the case's type contains the field, so WasApplied can
        // report a case whose field name matches nothing; it is mutable because this method is
        // const.
        Applied = Applied || std::ranges::any_of(fields, [&](const auto& field) { return field.name == Wrong.field; });
        // Missing removes the field; WrongKind and OtherForm both retype it, and Values tells them
        // apart by the value it writes.
        return Change == Variant::Missing ? Without(std::move(fields), {Wrong.field})
                                          : Retyped(std::move(fields), Wrong.field, Wrong.kind);
    }

    // values of type with the run's change to the field under test: left out when missing; of
    // the wrong kind, a value that no read of the expected kind may take for its own (a pointer,
    // a name index or a text pointer that leads nowhere); in another form, the case's value where
    // the defined one does not fit that form.
    StructValue Values(std::wstring_view type, StructValue values) const
    {
        // Types not under test pass through unchanged. So do OtherForm cases without a value,
        // which keep the defined value, such as the delivery id 7 under enum32.
        if (!Targets(type, Wrong.field) || (Change == Variant::OtherForm && !Wrong.value))
        {
            return values;
        }
        // The defined value is removed first, so the value written below, or none at all, is the
        // only one the field gets.
        std::erase_if(values, [&](const auto& value) { return value.first == Wrong.field; });
        // OtherForm writes the case's value and WrongKind a poison value, which may be empty.
        // Missing writes nothing, and neither does an empty poison.
        const auto value = Change == Variant::OtherForm   ? Wrong.value
                           : Change == Variant::WrongKind ? Poison()
                                                          : std::nullopt;
        if (value)
        {
            values.emplace_back(Wrong.field, *value);
        }
        return values;
    }

    // An AsDefined run counts as applied without any check; the other runs count only if Changed
    // found the field. It is meaningful only after the run's types and parameters are built.
    bool WasApplied() const { return Applied || Change == Variant::AsDefined; }

private:
    bool Targets(std::wstring_view type, std::wstring_view field) const
    {
        // Always false for AsDefined, so that run keeps every value as it was given.
        return Change != Variant::AsDefined && type == Wrong.type && field == Wrong.field;
    }

    // fields with the game's struct kinds ("Money", "array<Company>") naming the run's structs.
    FieldList InRun(FieldList fields) const
    {
        // Rewrites each field whose kind is one of the game's struct names, or an array of one, to
        // the run's name. For example, "array<Company>" becomes "array<Company_wrong>" in the
        // WrongKind run, and every other kind is left as it is.
        for (auto& field : fields)
        {
            for (const auto& type : RC::StandIn::HalvernWorld().structs)
            {
                if (field.kind == type.name)
                {
                    field.kind = Name(type.name);
                }
                else if (field.kind == L"array<" + type.name + L">")
                {
                    field.kind = L"array<" + Name(type.name) + L">";
                }
            }
        }
        return fields;
    }

    // Gives the WrongKind run a non-zero value in the wrong kind's own representation. A read of
    // the expected kind that still took the field would then give a result different from the
    // Missing run's.
    std::optional<Value> Poison() const
    {
        const std::wstring_view kind = Wrong.kind;
        // Kinds with the same storage share a value: int64 and enum64, int32 and enum32, uint8 and
        // enum8, float and double, and name and string.
        if (kind == L"int64")
        {
            return Value(RC::Unreal::int64{0x0000'7EAD'BEEF'0001});
        }
        if (kind == L"int32" || kind == L"enum32")
        {
            return Value(0x0BADF00D);
        }
        if (kind == L"uint8" || kind == L"enum8")
        {
            return Value(0xAB);
        }
        if (kind == L"enum64")
        {
            return Value(RC::Unreal::int64{0x0000'7EAD'BEEF'0001});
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
            // A non-empty array, so the array cases hold real elements of the wrong element kind
            // rather than nothing.
            return Value(ArrayValue{RC::Unreal::int64{1}, RC::Unreal::int64{1}});
        }
        return std::nullopt; // structs, other arrays and objects stay zero
    }

    const WrongKind& Wrong;
    Variant Change;
    std::wstring Suffix;
    // Starts false, so a run that never meets the field fails WasApplied; only Changed sets it.
    mutable bool Applied{false};
};

// What one run calls: the arguments, and the object the call runs on (a new player when null).
struct Call
{
    // Arguments by parameter name, before Values applies the run's change to them.
    StructValue args;
    // Left null by every family except SignContract, which needs its own player as the object the
    // call runs on.
    UObject* self{nullptr};
};

// A hooked call: its extractor, how one run builds its objects, and any parameters before the
// game's own.
struct Family
{
    // Name of the hooked function; it is also the key for the game's parameter list in Params.
    const char* event;
    // The extractor under test, hooked once in SetUp.
    EventExtractor extractor;
    // Builds one run's types and objects through the layout and returns the arguments and self. It
    // is called once per run, so each run's objects use that run's suffixed types.
    std::function<Call(PlayerWorld&, const Layout&)> build;
    // Parameters defined ahead of the game's own, which move every game parameter to a later
    // offset; only SignContract sets any.
    FieldList paramsBefore{};
};

// The stored data (or "dropped") and the lines of one call.
using Outcome = std::pair<std::string, std::vector<LogLine>>;

// Struct kinds that the cases below give their fields, besides the game's own.
void DefineOtherStructs(PlayerWorld& world)
{
    // Amount holds one int64, the width of a raw amount, and serves as another form of a payment.
    // ShortAmount narrows it to int32. OwnerFirst puts an object pointer in its first 8 bytes, and
    // WrappedOwner hides that pointer one struct deeper. The cases below use all four as payment
    // kinds.
    world.DefineStruct(L"Amount", {{L"Amount", L"int64"}});
    world.DefineStruct(L"ShortAmount", {{L"Amount", L"int32"}});
    world.DefineStruct(L"OwnerFirst", {{L"Owner", L"object"}, {L"Amount", L"int64"}});
    world.DefineStruct(L"WrappedOwner", {{L"Inner", L"OwnerFirst"}});
}

class FieldFormTest : public ExtractorTest, public testing::WithParamInterface<WrongKind>
{
protected:
    // Defined once per test, before any run, because cases retype fields to these names.
    void SetUp() override
    {
        ExtractorTest::SetUp();
        DefineOtherStructs(world);
        // Hooked once per test; each run then redefines the function's parameters in RunAs, so one
        // hook serves all three runs.
        Hook(GetParam().family->event, {}, GetParam().family->extractor);
    }

    Outcome RunAs(Variant variant, const std::wstring& suffix)
    {
        const Family& family = *GetParam().family;
        const Layout layout(GetParam(), variant, suffix);
        // The build defines the run's structs and classes, which the redefined parameter list
        // below names through InRun.
        const Call call = family.build(world, layout);
        Redefine(layout.Params(family.event, family.paramsBefore));
        // The arguments get the same change as the parameter list, so a missing parameter also
        // loses its argument, and a retyped one gets the run's value.
        const auto data = Run(layout.Values(L"params", call.args), RC::StandIn::CallMode::Native, call.self);
        // Names the case whose type or field was never found, which would leave the run identical
        // to AsDefined.
        EXPECT_TRUE(layout.WasApplied()) << "no field " << GetParam().name;
        // The data is compared as serialized text, or as "dropped" when the call stored nothing,
        // together with every log line.
        return {data ? boost::json::serialize(*data) : "dropped", Lines()};
    }
};

class WrongKindTest : public FieldFormTest
{
};

TEST_P(WrongKindTest, IsHandledAsTheMissingField)
{
    // The three runs share one world, but their distinct suffixes keep their types apart.
    const Outcome asDefined = RunAs(Variant::AsDefined, L"_defined");
    const Outcome wrongKind = RunAs(Variant::WrongKind, L"_wrong");
    const Outcome missing = RunAs(Variant::Missing, L"_missing");
    // Both data and lines must match: a field of the wrong kind may neither give a value nor log
    // anything other than what the absent field logs.
    EXPECT_EQ(wrongKind.first, missing.first);
    EXPECT_EQ(wrongKind.second, missing.second);
    // Compares whole outcomes, so a difference in the data or in the lines alone is enough to show
    // that the field matters.
    EXPECT_NE(asDefined, missing) << "the field does not change what the family gives";
}

class OtherFormTest : public FieldFormTest
{
};

TEST_P(OtherFormTest, IsReadAsTheFieldAsDefined)
{
    const Outcome asDefined = RunAs(Variant::AsDefined, L"_defined");
    const Outcome otherForm = RunAs(Variant::OtherForm, L"_other");
    const Outcome missing = RunAs(Variant::Missing, L"_missing");
    // Another form must read exactly like the defined field, in data and in lines.
    EXPECT_EQ(otherForm.first, asDefined.first);
    EXPECT_EQ(otherForm.second, asDefined.second);
    // The same check as in WrongKindTest, so that an OtherForm case also aims at a field whose
    // removal changes the outcome.
    EXPECT_NE(asDefined, missing) << "the field does not change what the family gives";
}

// Defines the money struct of one run once; its first 8 bytes differ from its "BaseValue".
void DefineMoney(PlayerWorld& world, const Layout& layout)
{
    // NewCargo calls this once per cargo, and CargoArrived builds two cargos in one run, so the
    // struct is defined only the first time.
    if (world.FindStruct(layout.Name(L"Money")) == nullptr)
    {
        world.DefineStruct(layout.Name(L"Money"), layout.Changed(L"Money", MoneyFields()));
    }
}

Value Money(const Layout& layout, RC::Unreal::int64 raw, RC::Unreal::int64 baseValue)
{
    // RawAmount comes first and BaseValue second, and callers give them different numbers, so a
    // read of the wrong member shows in the event; Values still applies any case aimed at Money.
    return layout.Values(L"Money", {{L"RawAmount", raw}, {L"BaseValue", baseValue}});
}

// A cargo of the run, with the values of extra after the ones that every cargo call reads.
UObject* NewCargo(PlayerWorld& world, const Layout& layout, const StructValue& extra = {})
{
    DefineMoney(world, layout);
    // Looked up first for the same reason as in DefineMoney: one run may build several cargos.
    UClass* cls = world.FindClass(layout.Name(L"Cargo"));
    cls = cls != nullptr ? cls : world.DefineClass(layout.Name(L"Cargo"), layout.Fields(L"Cargo"));
    // The payment's raw 1 and base 1500 differ, and every other value is distinct, so each cargo
    // case leaves its own trace in the event.
    StructValue values{{L"Net_CargoKey", L"Tea"},
                       {L"Net_DeliveryId", 7},
                       {L"Net_Payment", Money(layout, 1, 1500)},
                       {L"Net_Damage", 0.5},
                       {L"Net_Weight", 12.5},
                       {L"Net_TimeLeftSeconds", 30.0},
                       {L"Net_DestinationLocation", Vector3{1, 2, 3}},
                       {L"Net_SenderAbsoluteLocation", Vector3{4, 5, 6}}};
    // Extra values go after the common ones; the pickup family adds its owner fields this way.
    values.insert(values.end(), extra.begin(), extra.end());
    // Values applies the case to the whole list, so an extra field can be a case's target as well.
    return world.NewObject(cls, layout.Values(L"Cargo", values));
}

const Family CargoArrived{"ServerCargoArrived", ExtractCargoArrived, [](PlayerWorld& world, const Layout& layout) {
                              // Both cargos come from the same run's layout, so a case aimed at a
                              // Cargo field changes both of them.
                              return Call{{{L"Cargos", ArrayValue{NewCargo(world, layout), NewCargo(world, layout)}}}};
                          }};
const Family LoadCargo{"ServerLoadCargo", ExtractLoadCargo, [](PlayerWorld& world, const Layout& layout) {
                           return Call{{{L"Cargo", NewCargo(world, layout)}, {L"bReposition", true}}};
                       }};
const Family DespawnCargo{"ServerDespawnCargo", ExtractDespawnCargo, [](PlayerWorld& world, const Layout& layout) {
                              return Call{{{L"Cargo", NewCargo(world, layout)}}};
                          }};

// A kind of another width is a wrong kind here, even as an enum. enum8 is narrower than the
// delivery id, whose enum32 form is accepted below. enum32 is narrower than the base value, which
// is accepted as enum64. "array<>" is an array kind with no element kind.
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
                              L"guid"},
                    WrongKind{"CargosWithoutElementProperty", &CargoArrived, L"params", L"Cargos", L"array<>"},
                    WrongKind{"DeliveryIdAsEnum8", &DespawnCargo, L"Cargo", L"Net_DeliveryId", L"enum8"},
                    WrongKind{"BaseValueAsEnum32", &LoadCargo, L"Money", L"BaseValue", L"enum32"}),
    CaseName());

// These forms have no case value, so each run keeps the defined numbers: delivery id 7 and base
// value 1500.
INSTANTIATE_TEST_SUITE_P(
    Cargo, OtherFormTest,
    testing::Values(WrongKind{"ArrivedDeliveryIdAsEnum32", &CargoArrived, L"Cargo", L"Net_DeliveryId", L"enum32"},
                    WrongKind{"DeliveryIdAsEnum32", &DespawnCargo, L"Cargo", L"Net_DeliveryId", L"enum32"},
                    WrongKind{"BaseValueAsEnum64", &LoadCargo, L"Money", L"BaseValue", L"enum64"}),
    CaseName());

// The pickup's cargo, moved last by another player whose GUID the event names.
const Family PickupCargo{"ServerPickupCargo", ExtractPickupCargo, [](PlayerWorld& world, const Layout& layout) {
                             // Each run defines its own player state and controller classes; the
                             // controller keeps only its PlayerState field.
                             UClass* stateClass = world.DefineClass(layout.Name(L"HalvernPlayerState"),
                                                                    layout.Fields(L"HalvernPlayerState"));
                             UClass* controllerClass = world.DefineClass(
                                 layout.Name(L"HalvernPlayerController"),
                                 Only(layout.Fields(L"HalvernPlayerController"), {L"PlayerState"}));
                             // The family follows a chain from the cargo's last-movement
                             // controller to its PlayerState and then to CharacterGuid, so a case
                             // at any link makes the chain end early.
                             UObject* state = world.NewObject(
                                 stateClass, layout.Values(L"HalvernPlayerState", {{L"CharacterGuid", FGuid{1, 2, 3, 4}}}));
                             UObject* controller = world.NewObject(
                                 controllerClass, layout.Values(L"HalvernPlayerController", {{L"PlayerState", state}}));
                             // Both owner fields are extras because only this family's cargo is
                             // given them.
                             return Call{{{L"Cargo", NewCargo(world, layout,
                                                              {{L"Net_OwnerName", L"Ann"},
                                                               {L"Server_LastMovementOwnerPC", controller}})}}};
                         }};

// The last two guid cases retype the guid at the end of the chain. DeliveryIdAsEnum64 is wider
// than the id, so it counts as missing, unlike the enum32 form below.
INSTANTIATE_TEST_SUITE_P(
    Pickup, WrongKindTest,
    testing::Values(WrongKind{"CargoAsNumber", &PickupCargo, L"params", L"Cargo", L"int64"},
                    WrongKind{"CargoKeyAsNumber", &PickupCargo, L"Cargo", L"Net_CargoKey", L"int64"},
                    WrongKind{"DeliveryIdAsFloat", &PickupCargo, L"Cargo", L"Net_DeliveryId", L"float"},
                    WrongKind{"TimeLeftAsInt32", &PickupCargo, L"Cargo", L"Net_TimeLeftSeconds", L"int32"},
                    WrongKind{"PaymentAsNumber", &PickupCargo, L"Cargo", L"Net_Payment", L"int64"},
                    WrongKind{"BaseValueAsDouble", &PickupCargo, L"Money", L"BaseValue", L"double"},
                    WrongKind{"OwnerNameAsNumber", &PickupCargo, L"Cargo", L"Net_OwnerName", L"int64"},
                    WrongKind{"OwnerNameAsName", &PickupCargo, L"Cargo", L"Net_OwnerName", L"name"},
                    WrongKind{"PreviousOwnerAsNumber", &PickupCargo, L"Cargo", L"Server_LastMovementOwnerPC",
                              L"int64"},
                    WrongKind{"PreviousPlayerStateAsNumber", &PickupCargo, L"HalvernPlayerController",
                              L"PlayerState", L"int64"},
                    WrongKind{"PreviousGuidAsNumber", &PickupCargo, L"HalvernPlayerState", L"CharacterGuid",
                              L"int32"},
                    WrongKind{"PreviousGuidAsVector", &PickupCargo, L"HalvernPlayerState", L"CharacterGuid",
                              L"vector"},
                    WrongKind{"DeliveryIdAsEnum64", &PickupCargo, L"Cargo", L"Net_DeliveryId", L"enum64"}),
    CaseName());

INSTANTIATE_TEST_SUITE_P(
    Pickup, OtherFormTest,
    testing::Values(WrongKind{"DeliveryIdAsEnum32", &PickupCargo, L"Cargo", L"Net_DeliveryId", L"enum32"},
                    WrongKind{"BaseValueAsEnum64", &PickupCargo, L"Money", L"BaseValue", L"enum64"}),
    CaseName());

// The arguments alone carry everything that is read, so the world and the layout go unused.
const Family TeleportCharacter{"ServerTeleportCharacter", ExtractTeleportCharacter, [](PlayerWorld&, const Layout&) {
                                   return Call{{{L"AbsoluteLocation", Vector3{1, 2, 3}},
                                                {L"bCharge", true},
                                                {L"bIsRespawn", false}}};
                               }};
const Family RespawnCharacter{"ServerRespawnCharacter", ExtractRespawnCharacter, [](PlayerWorld&, const Layout&) {
                                  return Call{{{L"AbsoluteLocation", Vector3{1, 2, 3}}}};
                              }};

// The flags are given as true and false. A uint8 or int32 flag holding a poison value must count
// as missing rather than be read as a bool.
INSTANTIATE_TEST_SUITE_P(
    Movement, WrongKindTest,
    testing::Values(WrongKind{"LocationAsNumber", &TeleportCharacter, L"params", L"AbsoluteLocation", L"int64"},
                    WrongKind{"LocationAsGuid", &RespawnCharacter, L"params", L"AbsoluteLocation", L"guid"},
                    WrongKind{"ChargeAsInt32", &TeleportCharacter, L"params", L"bCharge", L"int32"},
                    WrongKind{"RespawnFlagAsByte", &TeleportCharacter, L"params", L"bIsRespawn", L"uint8"}),
    CaseName());

// The id is given as -3, a negative number.
const Family PatrolPoint{"ServerArrivedAtPolicePatrolPoint", ExtractArrivedAtPolicePatrolPoint,
                         [](PlayerWorld&, const Layout&) { return Call{{{L"PatrolPointId", -3}}}; }};
const Family PullOverResponse{"ServerSelectPolicePullOverPenaltyResponse", ExtractSelectPolicePullOverPenaltyResponse,
                              [](PlayerWorld&, const Layout&) { return Call{{{L"bWarningOnly", true}}}; }};

INSTANTIATE_TEST_SUITE_P(
    Police, WrongKindTest,
    testing::Values(WrongKind{"PatrolPointAsFloat", &PatrolPoint, L"params", L"PatrolPointId", L"float"},
                    WrongKind{"PatrolPointAsStruct", &PatrolPoint, L"params", L"PatrolPointId", L"guid"},
                    WrongKind{"WarningOnlyAsByte", &PullOverResponse, L"params", L"bWarningOnly", L"uint8"},
                    WrongKind{"WarningOnlyAsVector", &PullOverResponse, L"params", L"bWarningOnly", L"vector"},
                    WrongKind{"PatrolPointAsEnum8", &PatrolPoint, L"params", L"PatrolPointId", L"enum8"},
                    WrongKind{"WarningOnlyAsEnum8", &PullOverResponse, L"params", L"bWarningOnly", L"enum8"}),
    CaseName());

// enum32 with no case value keeps the id -3 at the same 32-bit width; enum8 above is narrower and
// counts as missing.
INSTANTIATE_TEST_SUITE_P(Police, OtherFormTest,
                         testing::Values(WrongKind{"PatrolPointAsEnum32", &PatrolPoint, L"params", L"PatrolPointId",
                                                   L"enum32"}),
                         CaseName());

// A signed contract, and a player whose first company has a contract in progress. A member
// before each one read puts it at another offset than its type's start.
const Family SignContract{
    "ServerSignContract", ExtractSignContract,
    [](PlayerWorld& world, const Layout& layout) {
        // Money is defined before Contract, whose payment fields use the run's Money kind.
        DefineMoney(world, layout);
        world.DefineStruct(layout.Name(L"Contract"), layout.Fields(L"Contract"));
        // Serial is placed before the game's fields, so the Guid read sits inside the struct at a
        // non-zero offset; Name does the same for Company.
        world.DefineStruct(layout.Name(L"ContractInProgress"),
                           layout.Fields(L"ContractInProgress", {{L"Serial", L"int32"}}));
        world.DefineStruct(layout.Name(L"Company"), layout.Fields(L"Company", {{L"Name", L"string"}}));
        // The class keeps only Companies and derives from the world's controller class, so the
        // player built from it can be the object the call runs on.
        UClass* player = world.DefineClass(layout.Name(L"HalvernPlayerController"),
                                           Only(layout.Fields(L"HalvernPlayerController"), {L"Companies"}),
                                           world.ControllerClass);
        // One company with one contract in progress, which has serial 1 and guid {1,2,3,4}.
        const ArrayValue contracts{
            layout.Values(L"ContractInProgress", {{L"Serial", 1}, {L"Guid", FGuid{1, 2, 3, 4}}})};
        const ArrayValue companies{layout.Values(L"Company", {{L"Name", L"Haulers"}, {L"ContractsInProgress", contracts}})};
        // Each payment is Money with its own raw and base values, 1 and -100 and then 2 and 50, so
        // a read of the wrong member or the wrong payment shows.
        const StructValue terms = layout.Values(L"Contract", {{L"Item", L"Tea"},
                                                              {L"Amount", 2.5},
                                                              {L"CompletionPayment", Money(layout, 1, -100)},
                                                              {L"Cost", Money(layout, 2, 50)}});
        // This run's player is returned as self, so the family reads these companies and not the
        // default player's.
        UObject* self =
            world.NewPlayer(PlayerGuid, player, layout.Values(L"HalvernPlayerController", {{L"Companies", companies}}));
        return Call{{{L"Contract", terms}}, self};
    },
    {{L"Cargo", L"object"}}};
const Family ContractCargoDelivered{"ServerContractCargoDelivered", ExtractContractCargoDelivered,
                                    [](PlayerWorld&, const Layout&) {
                                        // Only the guid argument; the family needs no objects.
                                        return Call{{{L"ContractGuid", FGuid{5, 6, 7, 8}}}};
                                    }};

// The cases reach from the argument down through the player's companies to the contract guid.
// Amount holds 2.5, and enum32 counts as missing for it, just as int32 does.
INSTANTIATE_TEST_SUITE_P(
    Contract, WrongKindTest,
    testing::Values(WrongKind{"ContractAsNumber", &SignContract, L"params", L"Contract", L"int64"},
                    WrongKind{"ItemAsNumber", &SignContract, L"Contract", L"Item", L"int64"},
                    WrongKind{"ItemAsName", &SignContract, L"Contract", L"Item", L"name"},
                    WrongKind{"AmountAsInt32", &SignContract, L"Contract", L"Amount", L"int32"},
                    WrongKind{"CompletionPaymentAsNumber", &SignContract, L"Contract", L"CompletionPayment", L"int64"},
                    WrongKind{"BaseValueAsDouble", &SignContract, L"Money", L"BaseValue", L"double"},
                    WrongKind{"CompaniesAsNumber", &SignContract, L"HalvernPlayerController", L"Companies", L"int64"},
                    WrongKind{"CompaniesAsArrayOfNumbers", &SignContract, L"HalvernPlayerController", L"Companies",
                              L"array<int64>"},
                    WrongKind{"ContractsInProgressAsNumber", &SignContract, L"Company", L"ContractsInProgress",
                              L"int64"},
                    WrongKind{"ContractGuidMemberAsNumber", &SignContract, L"ContractInProgress", L"Guid", L"int32"},
                    WrongKind{"ContractGuidAsNumber", &ContractCargoDelivered, L"params", L"ContractGuid", L"int64"},
                    WrongKind{"ContractGuidAsVector", &ContractCargoDelivered, L"params", L"ContractGuid", L"vector"},
                    WrongKind{"AmountAsEnum32", &SignContract, L"Contract", L"Amount", L"enum32"}),
    CaseName());

// BaseValue is accepted as enum64, though not as double above.
INSTANTIATE_TEST_SUITE_P(Contract, OtherFormTest,
                         testing::Values(WrongKind{"BaseValueAsEnum64", &SignContract, L"Money", L"BaseValue",
                                                   L"enum64"}),
                         CaseName());

const Family PassengerArrived{
    "ServerPassengerArrived", ExtractPassengerArrived, [](PlayerWorld& world, const Layout& layout) {
        DefineMoney(world, layout);
        UClass* cls = world.DefineClass(layout.Name(L"PassengerComponent"), layout.Fields(L"PassengerComponent"));
        // Every member gets a distinct value, so each case's field leaves its own trace: payment
        // raw 1500 with base 9, type 2, flags 3, comfort 4, time-limit point 5, and so on.
        UObject* component =
            world.NewObject(cls, layout.Values(L"PassengerComponent", {{L"Net_Payment", Money(layout, 1500, 9)},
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
    "ServerTowRequestArrived", ExtractTowRequestArrived, [](PlayerWorld& world, const Layout& layout) {
        // VehiclePart is defined before the Vehicle class, whose Net_Parts holds an array of it.
        world.DefineStruct(layout.Name(L"VehiclePart"), layout.Fields(L"VehiclePart"));
        UClass* vehicleClass = world.DefineClass(layout.Name(L"Vehicle"), layout.Fields(L"Vehicle"));
        // Two parts, with slots 0 and 1 and damage 0.5 and 0.25, so a read of the wrong part shows
        // in the event.
        const ArrayValue parts{layout.Values(L"VehiclePart", {{L"Damage", 0.5}, {L"Slot", 0}}),
                               layout.Values(L"VehiclePart", {{L"Damage", 0.25}, {L"Slot", 1}})};
        UObject* vehicle = world.NewObject(vehicleClass, layout.Values(L"Vehicle", {{L"Net_Parts", parts}}));
        DefineMoney(world, layout);
        UClass* cls = world.DefineClass(layout.Name(L"TowRequestComponent"), layout.Fields(L"TowRequestComponent"));
        // The vehicle is passed to NewObject after the values; it is the component's only link to
        // the vehicle, and the Vehicle and VehiclePart cases change the outcome through it.
        UObject* component =
            world.NewObject(cls,
                            layout.Values(L"TowRequestComponent", {{L"Net_Payment", Money(layout, 900, 9)},
                                                                   {L"Net_TowRequestFlags", 8},
                                                                   {L"Net_StartLocation", Vector3{1, 2, 3}},
                                                                   {L"Net_DestinationAbsoluteLocation", Vector3{4, 5, 6}}}),
                            vehicle);
        return Call{{{L"TowRequestComponent", component}}};
    }};

// Wrong payment kinds include structs shaped unlike Money: ShortAmount is narrower, OwnerFirst
// starts with a pointer, and WrappedOwner nests one. A double, enum32, int32 or string payment
// also counts as missing.
INSTANTIATE_TEST_SUITE_P(
    PassengerTow, WrongKindTest,
    testing::Values(
        WrongKind{"PassengerComponentAsNumber", &PassengerArrived, L"params", L"PassengerComponent", L"int64"},
        WrongKind{"PassengerPaymentAsDouble", &PassengerArrived, L"PassengerComponent", L"Net_Payment", L"double"},
        WrongKind{"PassengerPaymentAsShortStruct", &PassengerArrived, L"PassengerComponent", L"Net_Payment",
                  L"ShortAmount"},
        WrongKind{"PassengerPaymentWithAPointerFirst", &PassengerArrived, L"PassengerComponent", L"Net_Payment",
                  L"OwnerFirst"},
        WrongKind{"PassengerPaymentWithAPointerInANestedStruct", &PassengerArrived, L"PassengerComponent",
                  L"Net_Payment", L"WrappedOwner"},
        WrongKind{"PassengerPaymentAsEnum32", &PassengerArrived, L"PassengerComponent", L"Net_Payment", L"enum32"},
        WrongKind{"PassengerTypeAsEnum32", &PassengerArrived, L"PassengerComponent", L"Net_PassengerType", L"enum32"},
        WrongKind{"ComfortAsEnum64", &PassengerArrived, L"PassengerComponent", L"Net_LCComfortSatisfaction",
                  L"enum64"},
        WrongKind{"PassengerTypeAsBool", &PassengerArrived, L"PassengerComponent", L"Net_PassengerType", L"bool"},
        WrongKind{"DistanceAsInt32", &PassengerArrived, L"PassengerComponent", L"Net_Distance", L"int32"},
        WrongKind{"PassengerFlagsAsFloat", &PassengerArrived, L"PassengerComponent", L"Net_PassengerFlags", L"float"},
        WrongKind{"TimeLimitPointAsStruct", &PassengerArrived, L"PassengerComponent", L"Net_TimeLimitPoint", L"guid"},
        WrongKind{"RescueRatioAsInt32", &PassengerArrived, L"PassengerComponent", L"Net_SearchAndRescueRadiusRatio",
                  L"int32"},
        WrongKind{"PassengerDestinationAsNumber", &PassengerArrived, L"PassengerComponent", L"Net_DestinationLocation",
                  L"int64"},
        WrongKind{"PassengerStartAsGuid", &PassengerArrived, L"PassengerComponent", L"Net_StartLocation", L"guid"},
        WrongKind{"TowRequestComponentAsNumber", &TowRequestArrived, L"params", L"TowRequestComponent", L"int64"},
        WrongKind{"TowPaymentAsInt32", &TowRequestArrived, L"TowRequestComponent", L"Net_Payment", L"int32"},
        WrongKind{"TowFlagsAsFloat", &TowRequestArrived, L"TowRequestComponent", L"Net_TowRequestFlags", L"float"},
        WrongKind{"TowStartAsNumber", &TowRequestArrived, L"TowRequestComponent", L"Net_StartLocation", L"int64"},
        WrongKind{"PartsAsNumber", &TowRequestArrived, L"Vehicle", L"Net_Parts", L"int64"},
        WrongKind{"PartsAsArrayOfNumbers", &TowRequestArrived, L"Vehicle", L"Net_Parts", L"array<int64>"},
        WrongKind{"SlotAsBool", &TowRequestArrived, L"VehiclePart", L"Slot", L"bool"},
        WrongKind{"DamageAsInt32", &TowRequestArrived, L"VehiclePart", L"Damage", L"int32"},
        WrongKind{"TowPaymentAsString", &TowRequestArrived, L"TowRequestComponent", L"Net_Payment", L"string"},
        WrongKind{"TowPaymentWithAPointerFirst", &TowRequestArrived, L"TowRequestComponent", L"Net_Payment",
                  L"OwnerFirst"},
        WrongKind{"TowFlagsAsEnum8", &TowRequestArrived, L"TowRequestComponent", L"Net_TowRequestFlags", L"enum8"},
        WrongKind{"SlotAsEnum32", &TowRequestArrived, L"VehiclePart", L"Slot", L"enum32"}),
    CaseName());

// Each payment form gives the defined Money's raw amount: 1500 for the passenger and 900 for the
// tow. The forms are a 64-bit integer or enum, a one-member Amount struct, or a guid holding 1500
// first. The 8- and 32-bit enum cases keep their defined values.
INSTANTIATE_TEST_SUITE_P(
    PassengerTow, OtherFormTest,
    testing::Values(
        WrongKind{"PassengerTypeAsEnum8", &PassengerArrived, L"PassengerComponent", L"Net_PassengerType", L"enum8"},
        WrongKind{"PassengerFlagsAsEnum32", &PassengerArrived, L"PassengerComponent", L"Net_PassengerFlags", L"enum32"},
        WrongKind{"ComfortAsEnum32", &PassengerArrived, L"PassengerComponent", L"Net_LCComfortSatisfaction",
                  L"enum32"},
        WrongKind{"TimeLimitPointAsEnum32", &PassengerArrived, L"PassengerComponent", L"Net_TimeLimitPoint",
                  L"enum32"},
        WrongKind{"PassengerPaymentAsInt64", &PassengerArrived, L"PassengerComponent", L"Net_Payment", L"int64",
                  RC::Unreal::int64{1500}},
        WrongKind{"PassengerPaymentAsUInt64", &PassengerArrived, L"PassengerComponent", L"Net_Payment", L"uint64",
                  RC::Unreal::int64{1500}},
        WrongKind{"PassengerPaymentAsEnum64", &PassengerArrived, L"PassengerComponent", L"Net_Payment", L"enum64",
                  RC::Unreal::int64{1500}},
        WrongKind{"PassengerPaymentAsAmountStruct", &PassengerArrived, L"PassengerComponent", L"Net_Payment",
                  L"Amount", StructValue{{L"Amount", 1500}}},
        WrongKind{"PassengerPaymentAsGuid", &PassengerArrived, L"PassengerComponent", L"Net_Payment", L"guid",
                  FGuid{1500, 0, 7, 7}},
        WrongKind{"TowPaymentAsAmountStruct", &TowRequestArrived, L"TowRequestComponent", L"Net_Payment", L"Amount",
                  StructValue{{L"Amount", 900}}},
        WrongKind{"TowPaymentAsUInt64", &TowRequestArrived, L"TowRequestComponent", L"Net_Payment", L"uint64",
                  RC::Unreal::int64{900}},
        WrongKind{"TowFlagsAsEnum32", &TowRequestArrived, L"TowRequestComponent", L"Net_TowRequestFlags", L"enum32"},
        WrongKind{"SlotAsEnum8", &TowRequestArrived, L"VehiclePart", L"Slot", L"enum8"}),
    CaseName());

// A vector of the other engine layout is another kind too: a location parameter defined with
// three floats and read by an engine of three doubles would be read past its end.
TEST_F(ExtractorTest, LocationOfTheOtherEngineLayoutIsNotFound)
{
    // The function is hooked under 4.27's float layout, then the version moves to 5.3 without
    // Redefine. AbsoluteLocation is still a float vector while reads expect doubles, so the reader
    // must not find the property.
    SetEngineVersion(4, 27);
    Hook("ServerTeleportVehicle", ExtractTeleportVehicle);
    SetEngineVersion(5, 3);
    EXPECT_EQ(RunText({{L"AbsoluteLocation", Vector3{1, 2, 3}}}), "dropped");
    // The missing property is logged, then the drop; nothing else is logged.
    EXPECT_EQ(Lines(), (std::vector<LogLine>{{3, L"ServerTeleportVehicle: AbsoluteLocation property not found\n"},
                                             DropLine()}));
}
} // namespace
