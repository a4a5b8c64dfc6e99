#pragma once

#include <boost/json/memory_resource.hpp>

#include <atomic>
#include <cstddef>
#include <mutex>
#include <type_traits>

// The memory of one event, from the thread that builds it until the log frees the event. Members
// are carved from blocks that belong to the event alone, so building it costs a few allocator
// calls instead of one per member, and freeing it hands its blocks back to a pool for the next
// events without visiting a member: memory that readers have long since pushed out of the caches
// is not read again.
//
// Only the building thread uses the memory until Seal. Once sealed, the event never changes, and
// any thread may copy from it: a copy made without storage of its own (as boost::json copy
// constructors do) is carved from this memory too, under a lock, and so must not outlive the
// event. Give a copy that is kept storage of its own (boost::json::object(event, {})), as
// inserts into containers do by themselves.
class EventMemory final : public boost::json::memory_resource
{
public:
    EventMemory() = default;
    EventMemory(const EventMemory&) = delete;
    EventMemory& operator=(const EventMemory&) = delete;
    ~EventMemory() override;

    void Seal() { sealed.store(true, std::memory_order_release); }

    // The size of the blocks the pool keeps; a larger request gets a block of its own.
    static constexpr std::size_t BlockSize = 4096;

private:
    struct Block;

    void* do_allocate(std::size_t bytes, std::size_t alignment) override;
    // Carved memory goes back with its block.
    void do_deallocate(void*, std::size_t, std::size_t) override {}
    bool do_is_equal(const boost::json::memory_resource& other) const noexcept override { return this == &other; }

    void* Carve(std::size_t bytes, std::size_t alignment);
    Block* AddBlock(void* raw, std::size_t size, bool pooled);

    Block* blocks = nullptr; // the newest first
    std::byte* unused = nullptr;
    std::byte* unusedEnd = nullptr;
    std::atomic<bool> sealed{false};
    std::mutex copying; // taken to carve once sealed
};

// Values in an event's memory are destroyed without visiting their members.
template <>
struct boost::json::is_deallocate_trivial<EventMemory> : std::true_type
{
};
