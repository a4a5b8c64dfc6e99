#pragma once

#include <mod/EventDraft.hpp>

#include <boost/json/object.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

// An event as the log holds it: numbered once, then never changed, so that the log and every
// reader share it through shared pointers without copying it. Its JSON values stay inside: a
// reader gets its text, or a copy in storage of its own, never a value that lends the event's
// memory (see EventRecord).
class StoredEvent
{
    struct Key
    {
        explicit Key() = default;
    };

public:
    // Adds "_seq" as the event's last member (or sets it in place when the event has one), and
    // stores the event in the draft's memory, which it owns from then on: the memory is released
    // with the last share, on whichever thread lets go of it. Throws when the memory for "_seq" or
    // for the stored event cannot be had; the draft is then freed.
    static std::shared_ptr<StoredEvent> Store(EventDraft event, std::uint64_t seq);

    // For Store alone (Key is private); public for std::allocate_shared.
    StoredEvent(Key, std::uint64_t number, boost::json::object numbered) noexcept;
    StoredEvent(const StoredEvent&) = delete;
    StoredEvent& operator=(const StoredEvent&) = delete;

    std::uint64_t Seq() const { return seq; }
    // boost::json::serialize of the event, made by the first reader that asks, with no spare
    // room, and freed with the event.
    const std::string& Text() const;
    // A deep copy in the default storage.
    boost::json::object Copy() const;

private:
    friend class PushedEvents; // links the event while it waits for the readers

    const std::uint64_t seq;
    const boost::json::object object;
    mutable std::once_flag serialized;
    mutable std::string text;

    // While the event waits in PushedEvents: the share that keeps it, and the event pushed before.
    std::shared_ptr<StoredEvent> self;
    std::atomic<StoredEvent*> older{nullptr};
    StoredEvent* newerInTake = nullptr; // the order in which a reader takes the list
};
