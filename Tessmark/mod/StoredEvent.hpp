#pragma once

#include <mod/EventDraft.hpp>

#include <boost/json/object.hpp>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

// An event as the log holds it: numbered once, then never changed, so that the log and every
// reader can share it without copying it or holding the log's lock while they use it. Readers
// take their shares from its address (shared_from_this), after the log's lock is released.
class StoredEvent : public std::enable_shared_from_this<StoredEvent>
{
    struct Key
    {
        explicit Key() = default;
    };

public:
    // Adds "_seq" as the event's last member (or sets it in place when the event has one), and
    // stores the event in the draft's memory, which it seals and owns from then on: the memory is
    // released when the last share and the control block are gone, on whichever thread lets go last.
    static std::shared_ptr<const StoredEvent> Store(EventDraft event, std::uint64_t seq);

    // For Store alone (Key is private); public for std::allocate_shared.
    StoredEvent(Key, boost::json::object numbered) noexcept : object(std::move(numbered)) {}
    StoredEvent(const StoredEvent&) = delete;
    StoredEvent& operator=(const StoredEvent&) = delete;

    const boost::json::object& Object() const { return object; }
    // boost::json::serialize of the object, made by the first reader that asks and then shared.
    // Only the server's threads ask, and they also keep the newest texts, so that a text is freed
    // by the side that made it: the game thread, which frees the events that no reader holds, would
    // otherwise wait for the readers' allocator.
    const std::string& Text() const;

private:
    const boost::json::object object;
    mutable std::once_flag serialized;
    mutable std::shared_ptr<const std::string> text;
};
