#include <mod/PushedEvents.hpp>

#include <utility>

PushedEvents::~PushedEvents()
{
    FreeFrom(newest.exchange(nullptr, std::memory_order_acquire));
    FreeFrom(cutOff);
}

void PushedEvents::Link(std::shared_ptr<StoredEvent> event) noexcept
{
    StoredEvent* const linking = event.get();
    linking->self = std::move(event);
    StoredEvent* before = newest.load(std::memory_order_relaxed);
    do
    {
        linking->older.store(before, std::memory_order_relaxed);
    } while (!newest.compare_exchange_weak(before, linking, std::memory_order_release, std::memory_order_relaxed));

    if (cutOff != nullptr)
    {
        cutOff = FreeOne(cutOff);
    }
    // A reader that took the list since the last push left it empty, and every event the pushers
    // counted with it.
    linked = before == nullptr ? 1 : linked + 1;
    if (linked == Kept + 1)
    {
        oldestKept = linking;
    }
    else if (linked == 2 * Kept)
    {
        // No reader has taken the list since oldestKept was linked, so oldestKept is still in the
        // list or, if a reader took it since the exchange above, among the newest Kept it holds:
        // either way alive, as no event newer than this one can come before the cut.
        // The events cut off before are all freed by now: one a push, over Kept pushes.
        cutOff = oldestKept->older.exchange(nullptr, std::memory_order_acquire);
        linked = Kept;
        oldestKept = nullptr;
    }
}

void PushedEvents::FreeFrom(StoredEvent* event) noexcept
{
    while (event != nullptr)
    {
        event = FreeOne(event);
    }
}

StoredEvent* PushedEvents::FreeOne(StoredEvent* event) noexcept
{
    StoredEvent* const older = event->older.exchange(nullptr, std::memory_order_relaxed);
    event->self.reset();
    return older;
}
