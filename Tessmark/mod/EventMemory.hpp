#pragma once

#include <boost/json/memory_resource.hpp>

#include <cstddef>
#include <type_traits>

// The memory of one event, from the thread that builds it until the event is freed. The memory
// itself, the event's members and the stored event that the log shares are all carved from blocks
// that belong to the event alone, so building and storing it cost no allocator call, and freeing
// it hands its blocks back to a pool for the next events without visiting a member or calling the
// allocator: any thread may free an event without making another thread's allocations wait.
//
// Only the thread that builds the event carves from the memory. Once stored, the event is never
// changed and its values are never copied with this memory (StoredEvent hands out only its text
// and copies with storage of their own), so nothing is carved from it again.
class EventMemory final : public boost::json::memory_resource
{
public:
    // New memory, placed in its own first block. Freed by Release, or by the owner that
    // OwnerAllocator made.
    static EventMemory* Create();
    EventMemory(const EventMemory&) = delete;
    EventMemory& operator=(const EventMemory&) = delete;

    // Gives every block back, the one that holds this memory too: nothing carved from it may be
    // used after, this object included.
    void Release();

    // The allocator of the one shared object that owns the memory once it is made (for
    // std::allocate_shared). Its deallocation, the last thing done when that object and its
    // control block are gone, releases the memory.
    template <class T>
    class OwnerAllocator
    {
    public:
        using value_type = T;
        explicit OwnerAllocator(EventMemory& owned) : memory(&owned) {}
        // Implicit, as rebinding needs.
        template <class U>
        OwnerAllocator(const OwnerAllocator<U>& other) : memory(other.memory)
        {
        }

        T* allocate(std::size_t count) { return static_cast<T*>(memory->allocate(count * sizeof(T), alignof(T))); }
        void deallocate(T*, std::size_t) { memory->Release(); }

        template <class U>
        bool operator==(const OwnerAllocator<U>& other) const
        {
            return memory == other.memory;
        }

    private:
        template <class U>
        friend class OwnerAllocator;
        EventMemory* memory;
    };

    // The size of the blocks the pool keeps; a larger request gets a block of its own.
    static constexpr std::size_t BlockSize = 4096;
    // The most blocks the pool keeps for the next events.
    static constexpr std::size_t MostPooledBlocks = 4096;

private:
    struct Block;

    EventMemory(Block* first, std::byte* unusedFrom, std::byte* unusedTo);
    ~EventMemory() override = default; // by Release only

    void* do_allocate(std::size_t bytes, std::size_t alignment) override;
    // Carved memory goes back with its block.
    void do_deallocate(void*, std::size_t, std::size_t) override {}
    bool do_is_equal(const boost::json::memory_resource& other) const noexcept override { return this == &other; }

    Block* AddBlock(void* raw, std::size_t size, bool pooled);

    Block* blocks; // the newest first; the last holds this memory
    std::byte* unused;
    std::byte* unusedEnd;
};

// Values in an event's memory are destroyed without visiting their members.
template <>
struct boost::json::is_deallocate_trivial<EventMemory> : std::true_type
{
};
