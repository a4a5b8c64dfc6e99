#pragma once

#include <extractors/Extractors.hpp>
#include <mod/EventLog.hpp>
#include <mod/HookManager.hpp>

#include <PlayerWorld.hpp>
#include <StandIn/World.hpp>

#include <boost/json/object.hpp>

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>

// Two hooked player-controller calls ready to run again and again through the mod's capture path:
// one whose hook has no payload, and "ServerCargoArrived" carrying eight complete cargos.
enum class Payload
{
    None,
    EightCargos,
};

class CaptureWorld : public PlayerWorld
{
public:
    static constexpr std::size_t CargoCount = 8;

    CaptureWorld()
    {
        DefineStruct(L"Money", HalvernFields(L"Money"));
        RC::Unreal::UClass* cargoClass = DefineClass(L"Cargo", HalvernFields(L"Cargo"));
        RC::StandIn::ArrayValue cargos;
        for (std::size_t i = 0; i < CargoCount; ++i)
        {
            const double offset = static_cast<double>(i);
            cargos.emplace_back(NewObject(cargoClass, {{L"Net_CargoKey", L"SteelBeams"},
                                                       {L"Net_DeliveryId", static_cast<int>(100000 + i)},
                                                       {L"Net_Payment", RC::StandIn::StructValue{{L"BaseValue", 125000}}},
                                                       {L"Net_Damage", 0.125F},
                                                       {L"Net_Weight", 18250.5F},
                                                       {L"Net_TimeLeftSeconds", 3600.0F},
                                                       {L"Net_DestinationLocation", RC::StandIn::Vector3{-120450.25 + offset, 88210.5, 1220.0}},
                                                       {L"Net_SenderAbsoluteLocation", RC::StandIn::Vector3{30110.75, -4520.5 - offset, 310.0}}}));
        }
        RC::Unreal::UObject* player = NewPlayer({0x1A2B3C4D, 0x00010002, 0xA0B0C0D0, 0x12345678});
        noPayload = Prepare(player, "ServerAddPolicePlayer", {}, {});
        eightCargos = Prepare(player, "ServerCargoArrived", {{L"Cargos", cargos}}, ExtractCargoArrived);
    }

    ~CaptureWorld() { HookManager::UnregisterAllHooks(); }

    CaptureWorld(const CaptureWorld&) = delete;
    CaptureWorld& operator=(const CaptureWorld&) = delete;

    // One hooked call: the capture callback turns it into an event in the process's event log.
    void Run(Payload payload)
    {
        Prepared& prepared = payload == Payload::None ? noPayload : eightCargos;
        prepared.call->Run(prepared.path);
    }

    // The event that one call of payload's kind stores.
    boost::json::object CapturedEvent(Payload payload)
    {
        Run(payload);
        std::vector<EventRecord> newest = EventLog::GetInstance().Since(0);
        if (newest.empty())
        {
            throw std::runtime_error("the hooked call stored no event");
        }
        return newest.back().Copy();
    }

private:
    struct Prepared
    {
        std::wstring path;
        std::unique_ptr<RC::StandIn::Call> call;
    };

    // The game's function named eventName, hooked with extractor, and a call of it with args.
    Prepared Prepare(RC::Unreal::UObject* player, const std::string& eventName, const RC::StandIn::StructValue& args,
                     EventExtractor extractor)
    {
        Prepared prepared;
        prepared.path = RC::StandIn::HalvernFunctionPath(std::wstring(eventName.begin(), eventName.end()));
        RC::Unreal::UFunction* function = DefineFunction(prepared.path, HalvernParams(eventName));
        HookManager::RegisterPlayerEventHook(prepared.path, eventName, std::move(extractor));
        prepared.call = std::make_unique<RC::StandIn::Call>(*this, player, function, args);
        return prepared;
    }

    Prepared noPayload;
    Prepared eightCargos;
};
