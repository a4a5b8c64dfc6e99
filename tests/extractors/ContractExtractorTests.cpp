/*
 * Tests the contract extractors. ServerSignContract writes the signed terms and adds the GUID of a
 * contract in progress found through the player's companies. ServerContractCargoDelivered writes
 * the GUID taken straight from its parameter. The SignContract fixture defines contract, company
 * and controller structs, placing extra fields first so that field offsets matter. It builds
 * players whose controller classes carry company lists of chosen shapes. Parameterized suites
 * cover searches that find no GUID and terms with missing or unusual members, and the remaining
 * tests cover dropped events and their log lines.
 */
#include <extractors/Extractors.hpp>

#include <ExtractorWorld.hpp>

#include <Unreal/FProperty.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace
{
using RC::StandIn::ArrayValue;
using RC::StandIn::CallMode;
using RC::StandIn::FieldList;
using RC::StandIn::LogLine;
using RC::StandIn::NullText;
using RC::StandIn::StructValue;
using RC::Unreal::FArrayProperty;
using RC::Unreal::FGuid;
using RC::Unreal::FProperty;
using RC::Unreal::FStructProperty;
using RC::Unreal::UObject;

// Pairs a GUID with the text it must be written as: each of its four 32-bit parts as 8 uppercase
// hex digits, in order.
struct KnownGuid
{
    FGuid guid;
    const char* text;
};
// {1, 2, 3, 4} becomes "00000001" "00000002" "00000003" "00000004", joined with no separators.
const KnownGuid G1{{1, 2, 3, 4}, "00000001000000020000000300000004"};
const KnownGuid G2{{0xA, 0xB, 0xC, 0xD}, "0000000A0000000B0000000C0000000D"};
const KnownGuid G3{{0xAABBCCDD, 0x11223344, 0x55667788, 0x99AABBCC}, "AABBCCDD112233445566778899AABBCC"};
const KnownGuid G4{{0xFFFFFFFF, 0, 0xFFFFFFFF, 0}, "FFFFFFFF00000000FFFFFFFF00000000"};

// The expected JSON of Terms(): each money member keeps only its BaseValue, and the RawAmount
// values 1 and 2 are left out.
const std::string FullTerms =
    R"({"Item":"Tea","Amount":2.5,"CompletionPayment":{"BaseValue":-100},"Cost":{"BaseValue":50}})";

class SignContract : public ExtractorTest
{
public:
    void SetUp() override
    {
        ExtractorTest::SetUp();
        // The money struct must exist before "Contract" is defined, because its payment and cost
        // fields refer to it.
        Money();
        world.DefineStruct(L"Contract", HalvernFields(L"Contract"));
        // Neither "Guid" nor the contracts nor the parameter come first, so that their offsets count.
        world.DefineStruct(L"ContractInProgress", Joined({{L"Serial", L"int32"}}, HalvernFields(L"ContractInProgress")));
        world.DefineStruct(L"Company", Joined({{L"Name", L"string"}}, HalvernFields(L"Company")));
        // The extra "Cargo" parameter comes before the contract, so "Contract" is not at offset
        // zero either.
        Hook("ServerSignContract", Joined({{L"Cargo", L"object"}}, HalvernParams("ServerSignContract")),
             ExtractSignContract);
    }

    static StructValue Terms()
    {
        return {{L"Item", L"Tea"},
                {L"Amount", 2.5},
                {L"CompletionPayment", StructValue{{L"RawAmount", 1}, {L"BaseValue", -100}}},
                {L"Cost", StructValue{{L"RawAmount", 2}, {L"BaseValue", 50}}}};
    }

    // Serial numbers count up from 1 within each company; only "Guid" is what the search reads.
    static StructValue Company(const wchar_t* name, const std::vector<KnownGuid>& contracts)
    {
        ArrayValue list;
        int serial = 0;
        for (const KnownGuid& contract : contracts)
        {
            list.emplace_back(StructValue{{L"Serial", ++serial}, {L"Guid", contract.guid}});
        }
        return {{L"Name", name}, {L"ContractsInProgress", list}};
    }

    // A player whose controller class adds the given fields to the player controller's.
    UObject* Player(const FieldList& fields, const StructValue& values)
    {
        // Each call defines a fresh controller class ("Controller1", "Controller2", ...) derived
        // from the world's controller class, so tests within a fixture never share company fields.
        const auto cls = world.DefineClass(L"Controller" + std::to_wstring(++classes), fields, world.ControllerClass);
        return world.NewPlayer(PlayerGuid, cls, values);
    }

    UObject* PlayerWithCompanies(const ArrayValue& companies)
    {
        // This player has only the game's "Companies" field, set to the given list.
        return Player(CompanyFields(), {{L"Companies", companies}});
    }

    // The controller's company list as the game defines it.
    static FieldList CompanyFields() { return Only(HalvernFields(L"HalvernPlayerController"), {L"Companies"}); }

    // A busy company whose contract struct has no "Guid".
    UObject* PlayerWithGuidlessContracts()
    {
        world.DefineStruct(L"BareContract", {{L"Serial", L"int32"}});
        // The company struct keeps the game's fields, but its contract list holds BareContract,
        // which has no "Guid".
        world.DefineStruct(L"BareCompany", Retyped(HalvernFields(L"Company"), L"ContractsInProgress", L"array<BareContract>"));
        const StructValue company{{L"ContractsInProgress", ArrayValue{StructValue{{L"Serial", 1}}}}};
        return Player(Retyped(CompanyFields(), L"Companies", L"array<BareCompany>"), {{L"Companies", ArrayValue{company}}});
    }

    std::optional<boost::json::object> Sign(UObject* player, const StructValue& terms = Terms())
    {
        // Terms go in the "Contract" parameter, and the call runs natively on the given player.
        return Run({{L"Contract", terms}}, CallMode::Native, player);
    }

    static LogLine GuidLine(const char* text)
    {
        // A level 2 line reporting the found GUID; the narrow hex text is widened character by
        // character, which works because it is pure ASCII.
        return {2, L"ServerSignContract: ContractGuid = " + std::wstring(text, text + std::strlen(text)) + L"\n"};
    }

private:
    int classes{0};
};

FProperty* CompanyElement(UObject* player)
{
    // The element property of the player's "Companies" array, used by the cases that clear a
    // struct type.
    return static_cast<FArrayProperty*>(player->GetPropertyByNameInChain(L"Companies"))->GetInner();
}

TEST_F(SignContract, WritesTheTermsAndTheLastContractOfTheFirstBusyCompany)
{
    // A has no contracts, so B is the first busy company; the last of B's G1, G2 and G3 is G3, and
    // C's G4 is never reached.
    const auto data =
        Sign(PlayerWithCompanies({Company(L"A", {}), Company(L"B", {G1, G2, G3}), Company(L"C", {G4})}));
    ASSERT_TRUE(data);
    EXPECT_EQ(boost::json::serialize(*data),
              DataWith(R"("Contract":)" + FullTerms + R"(,"ContractGuid":")" + G3.text + "\""));
    // A found GUID is both written and logged.
    EXPECT_EQ(Lines(), std::vector<LogLine>{GuidLine(G3.text)});
}

TEST_F(SignContract, TheFirstCompanyWithAContractWins)
{
    // Both companies have a contract; A's comes first, so G1 wins over B's G2.
    const auto data = Sign(PlayerWithCompanies({Company(L"A", {G1}), Company(L"B", {G2})}));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->at("ContractGuid"), G1.text);
}

TEST_F(SignContract, CompaniesAreSearchedInsteadOfTheBaseCompaniesEvenWhenEmpty)
{
    const FieldList both = Joined(CompanyFields(), {{L"Net_CompaniesBase", L"array<Company>"}});
    // "Companies" exists but is empty, so no GUID is found, even though the base companies hold
    // G1.
    auto data =
        Sign(Player(both, {{L"Companies", ArrayValue{}}, {L"Net_CompaniesBase", ArrayValue{Company(L"A", {G1})}}}));
    ASSERT_TRUE(data);
    EXPECT_FALSE(data->contains("ContractGuid"));

    // Only when the class has no "Companies" field at all are the base companies searched, here
    // giving G2.
    data = Sign(Player({{L"Net_CompaniesBase", L"array<Company>"}},
                       {{L"Net_CompaniesBase", ArrayValue{Company(L"A", {G2})}}}));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->at("ContractGuid"), G2.text);
}

// "Companies" of another kind counts as missing, so the base companies are searched; an array
// without an element property is the companies array, which has no contract to give.
TEST_F(SignContract, CompaniesOfAnotherElementKindGiveWayToTheBaseCompaniesButAnUntypedListDoesNot)
{
    const StructValue base{{L"Net_CompaniesBase", ArrayValue{Company(L"A", {G2})}}};
    auto data = Sign(Player({{L"Companies", L"array<int64>"}, {L"Net_CompaniesBase", L"array<Company>"}}, base));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->at("ContractGuid"), G2.text);

    data = Sign(Player({{L"Companies", L"array<>"}, {L"Net_CompaniesBase", L"array<Company>"}}, base));
    ASSERT_TRUE(data);
    EXPECT_FALSE(data->contains("ContractGuid"));
    EXPECT_TRUE(Lines().empty());
}

struct FruitlessSearch
{
    const char* name;
    std::function<UObject*(SignContract&)> player;
};

std::ostream& operator<<(std::ostream& out, const FruitlessSearch& c)
{
    return out << c.name;
}

class SignContractWithoutGuid : public SignContract, public testing::WithParamInterface<FruitlessSearch>
{
};

TEST_P(SignContractWithoutGuid, KeepsTheEventWithTheTermsOnly)
{
    // Each case builds its player through the fixture, so the player lives in this test's world.
    UObject* player = GetParam().player(*this);
    // Finding no GUID keeps the event: the output has the terms and no "ContractGuid" key.
    EXPECT_EQ(boost::json::serialize(Sign(player).value()), DataWith(R"("Contract":)" + FullTerms));
    EXPECT_TRUE(Lines().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Searches, SignContractWithoutGuid,
    testing::Values(
        FruitlessSearch{"NoCompanyArray", [](SignContract& fixture) { return fixture.Player({{L"Rank", L"int32"}}, {}); }},
        FruitlessSearch{"NoCompanies", [](SignContract& fixture) { return fixture.PlayerWithCompanies({}); }},
        FruitlessSearch{"NoContractsInProgress",
                        [](SignContract& fixture) {
                            // Two companies, neither with a contract in progress.
                            return fixture.PlayerWithCompanies({SignContract::Company(L"A", {}), SignContract::Company(L"B", {})});
                        }},
        FruitlessSearch{"ContractWithoutGuid", [](SignContract& fixture) { return fixture.PlayerWithGuidlessContracts(); }},
        FruitlessSearch{"NoCompanyElementProperty",
                        [](SignContract& fixture) {
                            UObject* player = fixture.PlayerWithCompanies({SignContract::Company(L"A", {G1})});
                            // Clearing the array's element property leaves the company list with
                            // no declared element kind.
                            static_cast<FArrayProperty*>(player->GetPropertyByNameInChain(L"Companies"))->GetInner() =
                                nullptr;
                            return player;
                        }},
        FruitlessSearch{"NoCompanyStructType",
                        [](SignContract& fixture) {
                            UObject* player = fixture.PlayerWithCompanies({SignContract::Company(L"A", {G1})});
                            static_cast<FStructProperty*>(CompanyElement(player))->GetStruct() = nullptr;
                            return player;
                        }},
        FruitlessSearch{"NoContractStructType",
                        [](SignContract& fixture) {
                            UObject* player = fixture.PlayerWithCompanies({SignContract::Company(L"A", {G1})});
                            // The property is reached through the company struct, so clearing its
                            // inner struct type affects every company in this player's class.
                            const FProperty* contracts = static_cast<FStructProperty*>(CompanyElement(player))
                                                             ->GetStruct()
                                                             .Get()
                                                             ->GetPropertyByNameInChain(L"ContractsInProgress");
                            auto* contract = static_cast<const FArrayProperty*>(contracts)->GetInner();
                            static_cast<FStructProperty*>(contract)->GetStruct() = nullptr;
                            return player;
                        }}),
    CaseName());

struct TermsCase
{
    const char* name;
    StructValue terms;
    std::string expected;
};

std::ostream& operator<<(std::ostream& out, const TermsCase& c)
{
    return out << c.name;
}

class SignContractTerms : public SignContract, public testing::WithParamInterface<TermsCase>
{
};

TEST_P(SignContractTerms, WritesOnlyTheTermsThatExist)
{
    // An empty company list keeps these cases about the terms alone; no GUID is written.
    const auto data = Sign(PlayerWithCompanies({}), GetParam().terms);
    ASSERT_TRUE(data);
    EXPECT_EQ(boost::json::serialize(data->at("Contract")), Json(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Terms, SignContractTerms,
    testing::Values(
        TermsCase{"ItemWithoutStorage",
                  {{L"Item", NullText{}}, {L"Amount", 0.5}},
                  R"({"Amount":0.5,"CompletionPayment":{"BaseValue":0},"Cost":{"BaseValue":0}})"},
        TermsCase{"EmptyItem", {{L"Item", L""}}, R"({"Item":"","Amount":0.0,"CompletionPayment":{"BaseValue":0},"Cost":{"BaseValue":0}})"},
        TermsCase{"NonAsciiItem",
                  {{L"Item", std::wstring{L'T', wchar_t{0xE9}, wchar_t{0xD83D}, wchar_t{0xDE00}}}},
                  "{\"Item\":\"T\xC3\xA9\xF0\x9F\x98\x80\",\"Amount\":0.0,\"CompletionPayment\":{\"BaseValue\":0},"
                  "\"Cost\":{\"BaseValue\":0}}"}),
    CaseName());

TEST_F(SignContract, MissingMembersAndBaseValuesAreLeftOut)
{
    BareMoney();
    // OddContract has only the two money members, and its "CompletionPayment" is BareMoney, which
    // has no "BaseValue".
    world.DefineStruct(L"OddContract", Retyped(Only(HalvernFields(L"Contract"), {L"CompletionPayment", L"Cost"}),
                                               L"CompletionPayment", L"BareMoney"));
    world.DefineStruct(L"EmptyContract", {{L"Serial", L"int32"}});

    Redefine(Retyped(HalvernParams("ServerSignContract"), L"Contract", L"OddContract"));
    // The payment with no "BaseValue" is left out, and the cost keeps its 9; "Item" and "Amount"
    // do not exist in this struct.
    auto data = Sign(PlayerWithCompanies({}), {{L"Cost", StructValue{{L"BaseValue", 9}}}});
    ASSERT_TRUE(data);
    EXPECT_EQ(boost::json::serialize(*data), DataWith(R"("Contract":{"Cost":{"BaseValue":9}})"));

    Redefine(Retyped(HalvernParams("ServerSignContract"), L"Contract", L"EmptyContract"));
    // A contract struct with none of the known members gives an empty object, but the GUID search
    // still runs and finds G4.
    data = Sign(PlayerWithCompanies({Company(L"A", {G4})}), {});
    ASSERT_TRUE(data);
    EXPECT_EQ(boost::json::serialize(*data), DataWith(R"("Contract":{},"ContractGuid":")" + std::string(G4.text) + "\""));
}

TEST_F(SignContract, ItemThatIsNotUtf16DropsTheEventWithTheException)
{
    // The unpaired high surrogate fails conversion, so the event is dropped and the exception is
    // logged.
    EXPECT_FALSE(Sign(PlayerWithCompanies({}), {{L"Item", std::wstring{wchar_t{0xD83D}, L'A'}}}));
    EXPECT_EQ(Lines(), std::vector<LogLine>{ExceptionLine(L"bad conversion")});
}

TEST_F(SignContract, DropsTheEventWithoutFunctionParameterBlockOrContractType)
{
    UObject* player = PlayerWithCompanies({Company(L"A", {G1})});
    // A missing function drops the event with only the drop line.
    EXPECT_FALSE(Run({{L"Contract", Terms()}}, CallMode::NoFunction, player));
    EXPECT_EQ(Lines(), std::vector<LogLine>{DropLine()});

    EXPECT_FALSE(Run({{L"Contract", Terms()}}, CallMode::NoLocals, player));
    // With no parameter block, the contract value cannot be read, and that is logged at level 2
    // before the drop.
    EXPECT_EQ(Lines(), (std::vector<LogLine>{{2, L"ServerSignContract: Contract value is null\n"}, DropLine()}));

    // Parameters without "Contract" give a "not found" line.
    Redefine({{L"Cargo", L"object"}});
    EXPECT_FALSE(Run({}, CallMode::Native, player));
    EXPECT_EQ(Lines(), (std::vector<LogLine>{{2, L"ServerSignContract: Contract property not found\n"}, DropLine()}));

    Redefine();
    // Clearing the struct type of "Contract" drops the event with no line beyond the drop.
    static_cast<FStructProperty*>(world.FindFunction(path)->GetPropertyByName(L"Contract"))->GetStruct() = nullptr;
    EXPECT_FALSE(Run({}, CallMode::Native, player));
    EXPECT_EQ(Lines(), std::vector<LogLine>{DropLine()});
}

class ContractCargoDelivered : public ExtractorTest
{
protected:
    void SetUp() override
    {
        ExtractorTest::SetUp();
        // The GUID is not the first parameter, so that its offset counts.
        Hook("ServerContractCargoDelivered", Joined({{L"Amount", L"int32"}}, HalvernParams("ServerContractCargoDelivered")),
             ExtractContractCargoDelivered);
    }
};

TEST_F(ContractCargoDelivered, WritesTheGuidOfTheParameter)
{
    // "Amount" comes first, so the GUID is read at a nonzero offset; G3's mixed hex digits check
    // that every part is written in order.
    EXPECT_EQ(RunText({{L"Amount", 3}, {L"ContractGuid", G3.guid}}),
              DataWith(R"("ContractGuid":")" + std::string(G3.text) + "\""));
    EXPECT_TRUE(Lines().empty());
}

TEST_F(ContractCargoDelivered, DropsTheEventSilentlyWithoutFunctionParameterOrParameterBlock)
{
    for (const CallMode mode : {CallMode::NoFunction, CallMode::NoLocals})
    {
        // For this hook, neither case logs anything but the drop line.
        EXPECT_EQ(RunText({{L"ContractGuid", G1.guid}}, mode), "dropped");
        EXPECT_EQ(Lines(), std::vector<LogLine>{DropLine()});
    }
    // Replacing the parameters with only "Amount" removes the GUID parameter, which also drops the
    // event without a warning.
    Redefine({{L"Amount", L"int32"}});
    EXPECT_EQ(RunText({}), "dropped");
    EXPECT_EQ(Lines(), std::vector<LogLine>{DropLine()});
}
} // namespace
