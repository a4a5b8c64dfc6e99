/*
 * Builds the event data of the contract hooks. ExtractSignContract reads the terms of its
 * "Contract" struct parameter with ReadContractTerms, stores them once the calling object is
 * known, then looks on that object for a companies array and lets FindContractInProgress pick a
 * contract GUID for "ContractGuid". ExtractContractCargoDelivered copies the text of its
 * "ContractGuid" parameter.
 */
#include <extractors/Extractors.hpp>
#include <extractors/GameValueReaders.hpp>
#include <extractors/HookedParameter.hpp>

#include <mod/TextConversion.hpp>

#include <DynamicOutput/Output.hpp>

#include <array>
#include <optional>
#include <string>
#include <utility>

using namespace RC::Unreal;

namespace
{
// Money members of the contract struct, each written under the same key as a nested object holding
// its "BaseValue".
constexpr std::array<std::pair<const wchar_t*, const char*>, 2> MoneyMembers{{
    {L"CompletionPayment", "CompletionPayment"},
    {L"Cost", "Cost"},
}};

// The contract's terms; each key only where its member (and a money member's "BaseValue") exists.
boost::json::object ReadContractTerms(const UScriptStruct& contractType, const uint8* contract,
                                      const boost::json::storage_ptr& storage)
{
    // A missing or differently typed member only leaves its key out, so terms may come back empty.
    boost::json::object terms(storage);
    if (const FProperty* item = FindPropertyOfKind(contractType, L"Item", PropertyKind::String))
    {
        // An Item string without character storage gives no key rather than an empty string.
        if (auto text = StringToUtf8(*reinterpret_cast<const FString*>(ValueAddress(contract, *item))))
        {
            terms["Item"] = std::move(*text);
        }
    }
    if (const FProperty* amount = FindPropertyOfKind(contractType, L"Amount", PropertyKind::Float))
    {
        terms["Amount"] = ReadJsonValue(EngineValue::Float, ValueAddress(contract, *amount), storage);
    }
    for (const auto& [member, key] : MoneyMembers)
    {
        if (const auto value = ReadMoney(contractType, contract, member))
        {
            // emplace_object makes the nested object under key: a Cost whose BaseValue is 500
            // becomes "Cost": {"BaseValue": 500}.
            terms[key].emplace_object()["BaseValue"] = *value;
        }
    }
    return terms;
}

// The "Guid" of the last contract in progress of the first company, in array order, whose list is
// not empty. Every company and every contract shares one struct type, so the types are looked up once.
std::optional<std::string> FindContractInProgress(const uint8* companies, const FProperty& companiesProperty)
{
    const EngineArrayView companyList = ReadEngineArray(companies);
    const FProperty* companyInner = ArrayInnerOf(companiesProperty);
    if (companyList.elements == nullptr || companyInner == nullptr)
    {
        return std::nullopt;
    }
    const UScriptStruct* companyType = StructTypeOf(*companyInner);
    const FProperty* contractsProperty =
        companyType == nullptr ? nullptr
                               : FindPropertyOfKind(*companyType, L"ContractsInProgress", PropertyKind::StructArray);
    const FProperty* contractInner = contractsProperty == nullptr ? nullptr : ArrayInnerOf(*contractsProperty);
    const UScriptStruct* contractType = contractInner == nullptr ? nullptr : StructTypeOf(*contractInner);
    const FProperty* guid =
        contractType == nullptr ? nullptr : FindPropertyOfKind(*contractType, L"Guid", PropertyKind::Guid);
    // Any failing step of the lookup chain leaves guid null, so this one test guards the loop's
    // uses of contractsProperty and contractInner.
    if (guid == nullptr)
    {
        return std::nullopt;
    }
    // Companies are visited in array order and the first with a non-empty list decides: with A
    // holding no contracts and B holding three, the GUID comes from B's contract at index 2, and
    // companies after B are not read.
    for (int32 i = 0; i < companyList.count; ++i)
    {
        const uint8* company = ArrayElement(companyList, *companyInner, i);
        const EngineArrayView contracts = ReadEngineArray(ValueAddress(company, *contractsProperty));
        if (contracts.elements != nullptr && contracts.count > 0)
        {
            const uint8* lastContract = ArrayElement(contracts, *contractInner, contracts.count - 1);
            return GuidText(ValueAddress(lastContract, *guid));
        }
    }
    return std::nullopt;
}
} // namespace

bool ExtractSignContract(UnrealScriptFunctionCallableContext& context, boost::json::object& data)
{
    const auto parameter =
        FindHookedParameter(context.TheStack,
                            {.name = L"Contract",
                             .kind = PropertyKind::Struct,
                             .notFound = Progress(L"ServerSignContract: Contract property not found\n"),
                             .noBlock = Progress(L"ServerSignContract: Contract value is null\n")});
    if (!parameter)
    {
        return false;
    }
    const uint8* contract = parameter->value;
    const UScriptStruct* contractType = StructTypeOf(parameter->property);
    if (contractType == nullptr)
    {
        return false;
    }
    boost::json::object terms = ReadContractTerms(*contractType, contract, data.storage());
    // Stored only once the call's object is known, so that a dropped event's data stays untouched.
    UObject* controller = context.Context;
    if (controller == nullptr)
    {
        return false;
    }
    data["Contract"] = std::move(terms);

    // "Net_CompaniesBase" is searched only where there is no "Companies".
    const FProperty* companies = FindPropertyOfKind(*controller, L"Companies", PropertyKind::StructArray);
    if (companies == nullptr)
    {
        companies = FindPropertyOfKind(*controller, L"Net_CompaniesBase", PropertyKind::StructArray);
    }
    if (companies == nullptr)
    {
        // Without a companies array the event is kept with its terms and no "ContractGuid".
        return true;
    }
    // The array lives inside the controller object, so its value sits at the controller's address
    // plus the property's offset.
    if (auto guid = FindContractInProgress(ValueAddress(controller, *companies), *companies))
    {
        RC::Output::send<RC::LogLevel::Verbose>(L"ServerSignContract: ContractGuid = {}\n", ToWide(*guid));
        data["ContractGuid"] = std::move(*guid);
    }
    return true;
}

bool ExtractContractCargoDelivered(UnrealScriptFunctionCallableContext& context, boost::json::object& data)
{
    const auto guid = FindHookedParameter(context.TheStack, {.name = L"ContractGuid", .kind = PropertyKind::Guid});
    if (!guid)
    {
        return false;
    }
    // Nothing further is checked, so the event is kept whenever the parameter is found.
    data["ContractGuid"] = GuidText(guid->value);
    return true;
}
