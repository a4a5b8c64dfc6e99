/*
 * Tests the extractors for the cargo hooks: ServerCargoArrived writes a list of cargos, while
 * ServerLoadCargo and ServerDespawnCargo each write one. CargoTest builds cargo objects in the
 * test world from one field list and one value set, and drops fields or breaks types to make
 * cargos the extractors must skip or reject. Each test runs a hooked call and compares the JSON it
 * yields and the log lines it leaves. The expected text shows the cargo's money as its BaseValue
 * alone, floats widened to double, and locations rounded to whole numbers.
 */
#include <extractors/Extractors.hpp>

#include <ExtractorWorld.hpp>

#include <Unreal/FProperty.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ios>
#include <limits>
#include <string>
#include <vector>

namespace
{
using RC::StandIn::CallMode;
using RC::StandIn::FieldList;
using RC::StandIn::LogLine;
using RC::StandIn::StructValue;
using RC::StandIn::Vector3;
using RC::Unreal::FStructProperty;
using RC::Unreal::UClass;
using RC::Unreal::UObject;

// A cargo with every field the cargo object needs; tests leave some out to build broken cargos.
class CargoTest : public ExtractorTest
{
protected:
    // Money() defines the money struct first, so the "Net_Payment" field of the cargo class has a
    // struct type to point at.
    FieldList CargoFields()
    {
        Money();
        return HalvernFields(L"Cargo");
    }

    static StructValue CargoValues(const wchar_t* key)
    {
        // The payment deliberately has RawAmount 7 and BaseValue -5 that differ, so the expected
        // -5 proves only BaseValue is written. The order matters: NewCargoWithoutBaseValue
        // replaces entry 2 by position.
        return {{L"Net_CargoKey", key},
                {L"Net_DeliveryId", -1},
                {L"Net_Payment", StructValue{{L"RawAmount", 7}, {L"BaseValue", -5}}},
                {L"Net_Damage", 0.1F},
                {L"Net_Weight", 12.5},
                {L"Net_TimeLeftSeconds", 30.0},
                {L"Net_DestinationLocation", Vector3{100.4, -200.5, 0.5}},
                {L"Net_SenderAbsoluteLocation", Vector3{1.0, 2.0, -3.0}}};
    }

    // The cargo object of CargoValues(key).
    static std::string CargoJson(const std::string& key)
    {
        // The values trace as follows. 0.1F is widened to double and gives 0.10000000149011612.
        // Locations round half away from zero, so 100.4 becomes 100, -200.5 becomes -201 and 0.5
        // becomes 1.
        return R"({"Net_CargoKey":")" + key +
               R"(","Net_DeliveryId":-1,"Net_Payment":-5,"Net_Damage":0.10000000149011612,"Net_Weight":12.5,)"
               R"("Net_TimeLeftSeconds":30.0,"Net_DestinationLocation":{"X":100,"Y":-201,"Z":1},)"
               R"("Net_SenderAbsoluteLocation":{"X":1,"Y":2,"Z":-3}})";
    }

    // A cargo of a class named className that lacks the fields named in without.
    UObject* NewCargo(const std::wstring& className, const std::vector<std::wstring>& without = {},
                      const wchar_t* key = L"Tea")
    {
        // A class is defined only the first time a name is used. A later call with the same name
        // reuses that class whatever `without` says, so each field set needs its own class name.
        UClass* cls = world.FindClass(className);
        if (cls == nullptr)
        {
            cls = world.DefineClass(className, Without(CargoFields(), without));
        }
        // Values are filtered by the same `without` list, so a cargo never gets a value for a
        // field its class lacks.
        return world.NewObject(cls, Without(CargoValues(key), without));
    }

    // A cargo whose money field has no struct type.
    UObject* NewCargoWithUntypedMoney()
    {
        // The class has its own name because the struct type is cleared on the class's property.
        // Sharing "Cargo" would break every later cargo of that class.
        UObject* cargo = NewCargo(L"UntypedMoneyCargo");
        static_cast<FStructProperty*>(cargo->GetPropertyByNameInChain(L"Net_Payment"))->GetStruct() = nullptr;
        return cargo;
    }

    // A cargo whose money struct has no "BaseValue".
    UObject* NewCargoWithoutBaseValue()
    {
        BareMoney();
        StructValue values = CargoValues(L"Tea");
        // Index 2 is "Net_Payment" in CargoValues; the value keeps only RawAmount to match the
        // BareMoney struct.
        values[2].second = StructValue{{L"RawAmount", 7}};
        return world.NewObject(world.DefineClass(L"BareMoneyCargo", Retyped(CargoFields(), L"Net_Payment", L"BareMoney")),
                               values);
    }
};

class CargoArrived : public CargoTest
{
protected:
    void SetUp() override
    {
        CargoTest::SetUp();
        // Hook registers the extractor for the named function, and later RunText calls go through
        // it.
        Hook("ServerCargoArrived", ExtractCargoArrived);
    }
};

TEST_F(CargoArrived, WritesEveryCargoInListOrder)
{
    // Two cargos with different keys show that the output keeps the list's order.
    const auto data = RunText({{L"Cargos", RC::StandIn::ArrayValue{NewCargo(L"Cargo", {}, L"Tea"),
                                                                   NewCargo(L"Cargo", {}, L"Coal")}}});
    EXPECT_EQ(data, DataWith(R"("Cargos":[)" + CargoJson("Tea") + "," + CargoJson("Coal") + "]"));
    // A clean run leaves no log lines at all.
    EXPECT_TRUE(Lines().empty());
}

// JSON has no not-a-number or infinity; text such as NaN would make a strict client reject the
// whole reply.
TEST_F(CargoArrived, FloatsThatAreNotFiniteAreNull)
{
    UObject* cargo = NewCargo(L"Cargo");
    world.Set(cargo, L"Net_Damage", std::numeric_limits<float>::quiet_NaN());
    world.Set(cargo, L"Net_Weight", std::numeric_limits<float>::infinity());
    world.Set(cargo, L"Net_TimeLeftSeconds", -std::numeric_limits<float>::infinity());
    const std::string text = RunText({{L"Cargos", RC::StandIn::ArrayValue{cargo}}});
    // Only the substring is checked, so the three nulls must sit next to each other in field
    // order.
    EXPECT_NE(text.find(R"("Net_Damage":null,"Net_Weight":null,"Net_TimeLeftSeconds":null,)"), std::string::npos) << text;
}

TEST_F(CargoArrived, EmptyListKeepsTheEvent)
{
    // An empty list still yields an event, with an empty "Cargos" array rather than a drop.
    EXPECT_EQ(RunText({{L"Cargos", RC::StandIn::ArrayValue{}}}), DataWith(R"("Cargos":[])"));
}

TEST_F(CargoArrived, SkipsNullCargosSilentlyAndIncompleteOnesWithALine)
{
    // The list holds a good cargo, a null entry, and a cargo whose class lacks "Net_Weight".
    const auto data = RunText({{L"Cargos", RC::StandIn::ArrayValue{NewCargo(L"Cargo"), static_cast<UObject*>(nullptr),
                                                                   NewCargo(L"NoWeight", {L"Net_Weight"})}}});
    EXPECT_EQ(data, DataWith(R"("Cargos":[)" + CargoJson("Tea") + "]"));
    // Only the incomplete cargo logs a line, at level 3. The null entry is skipped without one.
    EXPECT_EQ(Lines(), (std::vector<LogLine>{{3, L"Skipping cargo in ServerCargoArrived hook due to null property."}}));
}

TEST_F(CargoArrived, SkipsCargosWithoutMoneySilently)
{
    // No money wins over a missing field: no line for the cargo that lacks both.
    const auto data = RunText({{L"Cargos", RC::StandIn::ArrayValue{NewCargo(L"Bare", {L"Net_Payment", L"Net_Weight"}),
                                                                   NewCargoWithUntypedMoney(),
                                                                   NewCargoWithoutBaseValue()}}});
    // All three cargos lack usable money in a different way: no field, a field with no struct
    // type, or a struct without "BaseValue". All are skipped, and the event survives with an empty
    // list.
    EXPECT_EQ(data, DataWith(R"("Cargos":[])"));
    EXPECT_TRUE(Lines().empty());
}

TEST_F(CargoArrived, DropsTheEventWithoutFunctionParameterOrParameterBlock)
{
    const StructValue args{{L"Cargos", RC::StandIn::ArrayValue{NewCargo(L"Cargo")}}};
    // A missing function and a missing parameter block both end in the same single drop line.
    for (const CallMode mode : {CallMode::NoFunction, CallMode::NoLocals})
    {
        EXPECT_EQ(RunText(args, mode), "dropped");
        EXPECT_EQ(Lines(), std::vector<LogLine>{DropLine()});
    }
    // Replacing the parameters with one that is not "Cargos" makes the list parameter missing,
    // which also drops the event.
    Redefine({{L"Other", L"array<object>"}});
    EXPECT_EQ(RunText({}), "dropped");
    EXPECT_EQ(Lines(), std::vector<LogLine>{DropLine()});
}

// A list whose array property has no element property says nothing of what its elements are:
// none is read, neither the bytes of a string nor a small number, and the event is dropped.
TEST_F(CargoArrived, AListWithoutAnElementPropertyIsNotReadAndDropsTheEvent)
{
    Redefine({{L"Cargos", L"array<>"}});
    const RC::Unreal::FProperty* cargos = world.FindFunction(path)->GetPropertyByName(L"Cargos");
    // Both element values are tried, to show that neither a pointer-like pattern nor a small count
    // is read when the element kind is unknown.
    for (const std::uint64_t element : {std::uint64_t{0x4141414141414141}, std::uint64_t{8}})
    {
        RC::StandIn::Call call(world, world.NewPlayer(PlayerGuid), world.FindFunction(path), {});
        // What the builder cannot write: elements of no declared kind, released with the call.
        auto* elements = static_cast<std::uint64_t*>(RC::Unreal::FMemory::Malloc(2 * sizeof element));
        elements[0] = elements[1] = element;
        // The array points at 2 elements with capacity 2 and is copied straight into the parameter
        // block at the "Cargos" offset.
        const RC::Unreal::TArray<std::uint64_t> list{elements, 2, 2};
        std::memcpy(call.Params() + cargos->GetOffset_Internal(), &list, sizeof list);
        // The sequence number of the last event before the call marks where new events would
        // start; an empty log starts at 0.
        const auto before = EventLog::GetInstance().Since(0);
        log.Clear();
        EXPECT_EQ(call.Run(path), 2);
        EXPECT_TRUE(EventLog::GetInstance().Since(before.empty() ? 0 : before.back().seq).empty())
            << std::hex << element;
        EXPECT_EQ(Lines(), std::vector<LogLine>{DropLine()});
    }
}

TEST_F(CargoArrived, CargoKeyThatIsNotUtf16DropsTheEventWithTheException)
{
    // A high surrogate followed by 'A' has no low half, so converting the key fails.
    const std::wstring unpairedSurrogate{wchar_t{0xD83D}, L'A'};
    const auto data = RunText({{L"Cargos", RC::StandIn::ArrayValue{NewCargo(L"Cargo"),
                                                                   NewCargo(L"Cargo", {}, unpairedSurrogate.c_str())}}});
    // One bad key drops the whole event, even though the first cargo is fine, and the conversion
    // exception is logged.
    EXPECT_EQ(data, "dropped");
    EXPECT_EQ(Lines(), std::vector<LogLine>{ExceptionLine(L"bad conversion")});
}

// ServerLoadCargo and ServerDespawnCargo: one cargo, the same checks, their own texts. Both get
// the load's parameters, reposition flag included; only the load may copy it.
struct SingleCargoHook
{
    // The hook's function name; it also names the test case through operator<< and CaseName().
    const char* name;
    EventExtractor extractor;
    // This is true only for the load, whose output starts with "bReposition" after the character
    // GUID.
    bool writesReposition;
};

std::ostream& operator<<(std::ostream& out, const SingleCargoHook& hook)
{
    return out << hook.name;
}

// One entry per single-cargo hook; SingleCargo runs every test below once for each.
const SingleCargoHook SingleCargoHooks[] = {
    {"ServerLoadCargo", ExtractLoadCargo, true},
    {"ServerDespawnCargo", ExtractDespawnCargo, false},
};

class SingleCargo : public CargoTest, public testing::WithParamInterface<SingleCargoHook>
{
protected:
    void SetUp() override
    {
        CargoTest::SetUp();
        // Both hooks get ServerLoadCargo's parameter list, so the despawn extractor also sees a
        // reposition flag it must not write.
        Hook(GetParam().name, HalvernParams("ServerLoadCargo"), GetParam().extractor);
    }

    // A level 3 line prefixed with the event's name, matching the extractor's own warnings.
    LogLine Warning(const wchar_t* text) const { return {3, WideEvent() + L": " + text}; }
};

TEST_P(SingleCargo, WritesTheCargoAfterTheRepositionFlagOfALoad)
{
    const auto data = RunText({{L"Cargo", NewCargo(L"Cargo")}, {L"bReposition", true}});
    // The despawn output has no reposition key at all, not a false one.
    const std::string reposition = GetParam().writesReposition ? R"("bReposition":true,)" : "";
    EXPECT_EQ(data, DataWith(reposition + R"("Cargo":)" + CargoJson("Tea")));
    EXPECT_TRUE(Lines().empty());
}

TEST_P(SingleCargo, NoFunctionDropsTheEventSilently)
{
    EXPECT_EQ(RunText({{L"Cargo", NewCargo(L"Cargo")}}, CallMode::NoFunction), "dropped");
    EXPECT_EQ(Lines(), std::vector<LogLine>{DropLine()});
}

TEST_P(SingleCargo, MissingParameterIsReported)
{
    Redefine(Without(HalvernParams("ServerLoadCargo"), {L"Cargo"}));
    EXPECT_EQ(RunText({{L"bReposition", true}}), "dropped");
    // A missing "Cargo" parameter gives a warning before the drop line.
    EXPECT_EQ(Lines(), (std::vector<LogLine>{Warning(L"Cargo property not found\n"), DropLine()}));
}

TEST_P(SingleCargo, NullCargoOrNoParameterBlockIsReportedAsNoCargoObject)
{
    EXPECT_EQ(RunText({{L"Cargo", static_cast<UObject*>(nullptr)}}), "dropped");
    EXPECT_EQ(Lines(), (std::vector<LogLine>{Warning(L"Cargo object is null\n"), DropLine()}));
    // With no parameter block, the cargo cannot be read, so it is reported the same way as a null
    // cargo.
    EXPECT_EQ(RunText({{L"Cargo", NewCargo(L"Cargo")}}, CallMode::NoLocals), "dropped");
    EXPECT_EQ(Lines(), (std::vector<LogLine>{Warning(L"Cargo object is null\n"), DropLine()}));
}

TEST_P(SingleCargo, CargoWithoutAFieldIsReported)
{
    // A cargo class without "Net_Damage" is rejected as a whole.
    EXPECT_EQ(RunText({{L"Cargo", NewCargo(L"NoDamage", {L"Net_Damage"})}, {L"bReposition", true}}), "dropped");
    EXPECT_EQ(Lines(), (std::vector<LogLine>{Warning(L"missing cargo property\n"), DropLine()}));
}

TEST_P(SingleCargo, CargoWithoutMoneyDropsTheEventSilently)
{
    // The same three moneyless cargos as in the list test; here each one drops the single-cargo
    // event with only the drop line.
    for (UObject* cargo : {NewCargo(L"Bare", {L"Net_Payment", L"Net_Weight"}), NewCargoWithUntypedMoney(),
                           NewCargoWithoutBaseValue()})
    {
        EXPECT_EQ(RunText({{L"Cargo", cargo}}), "dropped");
        EXPECT_EQ(Lines(), std::vector<LogLine>{DropLine()});
    }
}

INSTANTIATE_TEST_SUITE_P(CargoHooks, SingleCargo, testing::ValuesIn(SingleCargoHooks),
                         CaseName());

class LoadCargo : public CargoTest
{
};

TEST_F(LoadCargo, RepositionIsOptionalAndAnyNonZeroByteIsTrue)
{
    // Without a "bReposition" parameter the load still yields an event, and the output holds only
    // the cargo.
    Hook("ServerLoadCargo", Without(HalvernParams("ServerLoadCargo"), {L"bReposition"}), ExtractLoadCargo);
    EXPECT_EQ(RunText({{L"Cargo", NewCargo(L"Cargo")}}), DataWith(R"("Cargo":)" + CargoJson("Tea")));

    // Redefine() with no argument brings the "bReposition" parameter back for the byte cases.
    Redefine();
    // The flag is read as a byte: 0 gives false, and 2 and 255 give true, so any nonzero byte
    // counts as set.
    for (const auto& [byte, text] : {std::pair{0, "false"}, std::pair{2, "true"}, std::pair{255, "true"}})
    {
        const auto data = Run({{L"Cargo", NewCargo(L"Cargo")}, {L"bReposition", RC::Unreal::int64{byte}}});
        ASSERT_TRUE(data);
        EXPECT_EQ(boost::json::serialize(data->at("bReposition")), text) << byte;
        // The keys come in a fixed order: the character GUID, then the flag, then the cargo.
        EXPECT_EQ(Keys(*data), (std::vector<std::string>{"CharacterGuid", "bReposition", "Cargo"}));
    }
}
} // namespace
