#pragma once

#include <mod/EventMemory.hpp>

#include <boost/json/object.hpp>
#include <boost/json/storage_ptr.hpp>

#include <cstddef>
#include <memory>
#include <utility>

// An event while it is built, and the memory it is built in, which goes to the log with it.
// Values put into the event should be made with Storage(): a value made with other storage is
// copied in when it is inserted.
class EventDraft
{
public:
    // An empty event in memory of its own, with room for members members.
    explicit EventDraft(std::size_t members)
        : memory(EventMemory::Create()), event(members, boost::json::storage_ptr(memory.get()))
    {
    }
    // An event that keeps the storage it was made with; the memory holds only what stores it.
    explicit EventDraft(boost::json::object plain) : memory(EventMemory::Create()), event(std::move(plain)) {}

    boost::json::object& Event() { return event; }
    const boost::json::storage_ptr& Storage() const { return event.storage(); }

private:
    friend class StoredEvent; // takes both, and then owns the memory

    struct Releasing
    {
        void operator()(EventMemory* memory) const { memory->Release(); }
    };

    std::unique_ptr<EventMemory, Releasing> memory; // declared first: released after the event
    boost::json::object event;
};
