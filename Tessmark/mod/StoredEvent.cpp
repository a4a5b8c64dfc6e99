#include <mod/StoredEvent.hpp>

#include <mod/EventMemory.hpp>

#include <boost/json/serialize.hpp>
#include <boost/json/storage_ptr.hpp>

#include <type_traits>
#include <utility>

std::shared_ptr<StoredEvent> StoredEvent::Store(EventDraft event, std::uint64_t seq)
{
    event.event["_seq"] = seq;
    EventMemory& memory = *event.memory;
    // Once the stored event's place is carved nothing can throw, so the memory is then its own.
    static_assert(std::is_nothrow_constructible_v<StoredEvent, Key, std::uint64_t, boost::json::object>);
    std::shared_ptr<StoredEvent> stored =
        std::allocate_shared<StoredEvent>(EventMemory::OwnerAllocator<StoredEvent>(memory), Key{}, seq, std::move(event.event));
    static_cast<void>(event.memory.release());
    return stored;
}

StoredEvent::StoredEvent(Key, std::uint64_t number, boost::json::object numbered) noexcept
    : seq(number), object(std::move(numbered))
{
}

const std::string& StoredEvent::Text() const
{
    std::call_once(serialized, [this] {
        text = boost::json::serialize(object);
        text.shrink_to_fit(); // serializing grows the string by halves
    });
    return text;
}

boost::json::object StoredEvent::Copy() const
{
    return boost::json::object(object, boost::json::storage_ptr());
}
