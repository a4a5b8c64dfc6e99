/*
 * Turns one hooked call into a logged event. It reads the player's character GUID, then builds the
 * hook name, timestamp and data in an EventDraft's own memory, and lets the extractor add the
 * call's payload. Finally it pushes the draft to the process-wide EventLog. A missing GUID, an
 * extractor returning false, or an extractor throwing a std::exception drops the event, with a log
 * line in each case.
 */
#include <mod/PlayerEventCapture.hpp>

#include <mod/EventLog.hpp>
#include <mod/EventDraft.hpp>
#include <mod/PlayerGuid.hpp>
#include <mod/TextConversion.hpp>

#include <DynamicOutput/Output.hpp>
#include <Portability.hpp>

#include <exception>
#include <utility>

void PlayerEventCapture::OnPlayerEvent(RC::Unreal::UnrealScriptFunctionCallableContext& context, void*) const
{
    RC::Output::send<RC::LogLevel::Verbose>(L"Start of hook {}", ToWide(eventName));

    auto guid = GetPlayerCharacterGuid(context);
    if (!guid)
    {
        RC::Output::send<RC::LogLevel::Warning>(L"Could not get CharacterGuid for hook {}", ToWide(eventName));
        return;
    }

    // Built in memory of its own, with room for the log's "_seq".
    EventDraft draft(4);
    PlayerEvent& event = draft.Event();
    // Made with the draft's storage, so inserting it under "data" moves it rather than copying it
    // into the event.
    boost::json::object data(draft.Storage());
    data["CharacterGuid"] = std::move(*guid);
    event["hook"] = eventName;
    event["timestamp"] = Portable::UnixTimeSeconds();

    if (extractor)
    {
        try
        {
            if (!extractor(context, data))
            {
                RC::Output::send<RC::LogLevel::Verbose>(L"Data extraction failed or was aborted for hook {}",
                                                        ToWide(eventName));
                return;
            }
        }
        catch (const std::exception& error)
        {
            RC::Output::send<RC::LogLevel::Error>(L"Exception in data extractor for hook {}: {}", ToWide(eventName),
                                                  ToWide(error.what()));
            return;
        }
    }

    // Attached only once the extractor has succeeded, so a dropped event is never half pushed.
    event["data"] = std::move(data);
    EventLog::GetInstance().Push(std::move(draft));
}
