#pragma once

#include <mod/StoredEvent.hpp>

#include <atomic>
#include <cstddef>
#include <memory>

// The events pushed since the readers last took them, newest first, linked through the events
// themselves. Pushers link one event at a time with one compare-exchange; a reader takes the whole
// list with one exchange. Neither side ever waits for the other.
//
// Bounded without readers: while nobody takes the list it holds at most 2 * Kept events. The
// push after the one that made it 2 * Kept long cuts off the older Kept, and the Kept pushes after
// it free one of them each, so that no push frees many; they were never taken, so a pusher frees
// nothing that a reader has touched. Events linked and cut off together never number more than
// 2 * Kept + 1. The cut is one exchange on the link from the oldest event kept to the one before
// it, and a reader that takes the list walks it by taking every link with an exchange too:
// whichever gets that link first owns the events beyond it, and the other finds it empty.
class PushedEvents
{
public:
    static constexpr std::size_t Kept = 256;

    PushedEvents() = default;
    ~PushedEvents(); // frees what nobody took and what is cut off
    PushedEvents(const PushedEvents&) = delete;
    PushedEvents& operator=(const PushedEvents&) = delete;

    // Pushers only, one at a time (the caller's lock), in the order of their numbers. Allocates
    // nothing and cannot fail.
    void Link(std::shared_ptr<StoredEvent> event) noexcept;

    // Readers, one at a time (the caller's lock): hands every event linked so far to take, oldest
    // first, and leaves the list empty. midway() is called once the list is taken and before it is
    // walked (tests hold a reader up there). Neither may throw.
    template <class Take, class Midway>
    void TakeAll(Take take, Midway midway) noexcept;

private:
    // Frees event and the events pushed before it, which only the caller can still reach.
    static void FreeFrom(StoredEvent* event) noexcept;
    // Frees event and returns the one pushed before it.
    static StoredEvent* FreeOne(StoredEvent* event) noexcept;
    // Cuts off the events older than oldestKept, unless a reader has taken the link first.
    void CutOff() noexcept;

    std::atomic<StoredEvent*> newest{nullptr};
    // The pushers' side, under their lock: how many events the list has held since a push last
    // found it empty; once it holds more than Kept, the oldest of the newest Kept; and the events
    // cut off and not yet freed, newest first.
    std::size_t linked = 0;
    StoredEvent* oldestKept = nullptr;
    StoredEvent* cut = nullptr;
};

template <class Take, class Midway>
void PushedEvents::TakeAll(Take take, Midway midway) noexcept
{
    StoredEvent* event = newest.exchange(nullptr, std::memory_order_acquire);
    midway();
    // Newest to oldest, noting each event's newer neighbour so as to hand them over oldest first.
    StoredEvent* newer = nullptr;
    while (event != nullptr)
    {
        StoredEvent* older = event->older.exchange(nullptr, std::memory_order_acquire);
        event->newerInTake = newer;
        newer = event;
        event = older;
    }
    for (StoredEvent* oldest = newer; oldest != nullptr;)
    {
        StoredEvent* next = oldest->newerInTake;
        take(std::shared_ptr<const StoredEvent>(std::move(oldest->self)));
        oldest = next;
    }
}
