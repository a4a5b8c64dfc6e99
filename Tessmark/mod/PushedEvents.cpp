#include <mod/PushedEvents.hpp>

#include <utility>

PushedEvents::~PushedEvents()
{
    FreeFrom(newest.exchange(nullptr, std::memory_order_acquire));
    FreeFrom(cut);
}

void PushedEvents::Link(std::shared_ptr<StoredEvent> event) noexcept
{
    if (cut != nullptr)
    {
        cut = FreeOne(cut);
    }
    if (linked == 2 * Kept)
    {
        CutOff();
    }

    StoredEvent* const linking = event.get();
    linking->self = std::move(event);
    StoredEvent* before = newest.load(std::memory_order_relaxed);
    do
    {
        linking->older.store(before, std::memory_order_relaxed);
    } while (!newest.compare_exchange_weak(before, linking, std::memory_order_release, std::memory_order_relaxed));

    // A reader that took the list since the last push left it empty, and every event the pushers
    // counted with it.
    linked = before == nullptr ? 1 : linked + 1;
    if (linked == Kept + 1)
    {
        oldestKept = linking;
    }
}

void PushedEvents::CutOff() noexcept
{
    // No push since the list held 2 * Kept, so oldestKept is alive: in the list, or, if a reader
    // has taken the list since, among the newest Kept events it took, which the reader keeps. The
    // events cut off before were freed by the Kept pushes since, one a push.
    cut = oldestKept->older.exchange(nullptr, std::memory_order_acquire);
    linked = Kept;
    oldestKept = nullptr;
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
