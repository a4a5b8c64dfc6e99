#include <mod/StoredEvent.hpp>

#include <mod/EventMemory.hpp>

#include <boost/json/serialize.hpp>

#include <array>
#include <cstddef>
#include <type_traits>
#include <utility>

namespace
{
// Twice the log's capacity: a text outlives the event it was made for, unless a reader holds that
// event for longer than 512 newer texts take to be made.
constexpr std::size_t KeptTexts = 512;

// The newest texts made, held by the server's threads, which alone make and drop them.
class ReaderSideTexts
{
public:
    void Keep(std::shared_ptr<const std::string> text)
    {
        {
            const std::lock_guard lock(mutex);
            std::swap(texts[next], text);
            next = (next + 1) % KeptTexts;
        }
        // The text dropped, if this was its last holder, is freed here, outside the lock.
    }

private:
    std::mutex mutex;
    std::array<std::shared_ptr<const std::string>, KeptTexts> texts;
    std::size_t next = 0;
};

ReaderSideTexts& KeptByReaders()
{
    // Never destroyed: a reader may still make a text while the program ends.
    static ReaderSideTexts* const texts = new ReaderSideTexts();
    return *texts;
}

boost::json::object Numbered(boost::json::object event, std::uint64_t seq)
{
    event["_seq"] = seq;
    return event;
}
} // namespace

std::shared_ptr<const StoredEvent> StoredEvent::Store(EventDraft event, std::uint64_t seq)
{
    boost::json::object numbered = Numbered(std::move(event.event), seq);
    EventMemory& memory = *event.memory;
    // Once the stored event's place is carved nothing can throw, so the memory is then its own.
    static_assert(std::is_nothrow_constructible_v<StoredEvent, Key, boost::json::object>);
    std::shared_ptr<const StoredEvent> stored =
        std::allocate_shared<StoredEvent>(EventMemory::OwnerAllocator<StoredEvent>(memory), Key{}, std::move(numbered));
    static_cast<void>(event.memory.release());
    memory.Seal();
    return stored;
}

const std::string& StoredEvent::Text() const
{
    std::call_once(serialized, [this] {
        text = std::make_shared<const std::string>(boost::json::serialize(object));
        KeptByReaders().Keep(text);
    });
    return *text;
}
