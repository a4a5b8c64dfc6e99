#pragma once

#include <mod/StoredEvent.hpp>

#include <boost/json/object.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

// One numbered event as a reader gets it. Copying a record shares the event rather than copying
// it, and each copy keeps the event alive after the log has dropped it. The event itself stays
// inside: a record gives its text, valid while the record is, and a copy of the event with storage
// of its own, so that nothing a reader keeps can depend on the event's memory.
class EventRecord
{
public:
    explicit EventRecord(std::shared_ptr<const StoredEvent> stored) : seq(stored->Seq()), event(std::move(stored)) {}

    const std::uint64_t seq; // the event's "_seq"

    // The event as boost::json::serialize writes it, made once and shared by every reader.
    const std::string& Text() const { return event->Text(); }
    // A deep copy of the event in the default storage.
    boost::json::object Copy() const { return event->Copy(); }

private:
    std::shared_ptr<const StoredEvent> event;
};
