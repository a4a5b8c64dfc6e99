#include <mod/EventMemory.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

struct EventMemory::Block
{
    Block* next;
    std::size_t size; // usable bytes after the header
    bool pooled;

    static constexpr std::size_t Header = 32; // a multiple of every alignment new gives

    std::byte* Begin() { return reinterpret_cast<std::byte*>(this) + Header; }
};

namespace
{
// A pooled block while it waits for its next event.
struct Waiting
{
    Waiting* next;
};

// The address sanitizer reports a use of a block, past its link, while it waits in the pool: a
// use of a freed event.
void MarkWaiting([[maybe_unused]] Waiting* block)
{
#if defined(__SANITIZE_ADDRESS__)
    ASAN_POISON_MEMORY_REGION(block + 1, EventMemory::BlockSize - sizeof(Waiting));
#endif
}

void MarkTaken([[maybe_unused]] void* block)
{
#if defined(__SANITIZE_ADDRESS__)
    ASAN_UNPOISON_MEMORY_REGION(block, EventMemory::BlockSize);
#endif
}

// Blocks of BlockSize that freed events gave back, for the next events: taking one costs no
// allocator call and no page the process has not touched yet. Any thread gives blocks back, with
// one exchange and no lock, so that a reader freeing events never keeps the game thread waiting;
// the threads that build events take them under a lock of their own, a whole batch of given
// blocks at a time. Readers that hold events for a while make the log use more blocks until they
// let go; the pool keeps those for the next time, up to MostPooledBlocks (16 MiB).
//
// The givers' side and the takers' side each have cache lines of their own, and a take writes no
// line that givers write: it counts itself with a plain store, which givers only read.
class BlockPool
{
public:
    void* Take()
    {
        {
            const std::lock_guard lock(takers);
            if (ready == nullptr)
            {
                ready = given.exchange(nullptr, std::memory_order_acquire);
            }
            if (ready != nullptr)
            {
                Waiting* block = ready;
                ready = block->next;
                block->~Waiting();
                MarkTaken(block);
                taken.store(taken.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
                return block;
            }
        }
        return ::operator new(EventMemory::BlockSize);
    }

    // Gives back count blocks, linked from first to last.
    void Give(Waiting* first, Waiting* last, std::size_t count)
    {
        const std::size_t givenNow = givenCount.fetch_add(count, std::memory_order_relaxed) + count;
        const std::size_t takenNow = taken.load(std::memory_order_relaxed);
        // Another giver's count may not be seen yet: then there is room, as far as this one knows.
        if (givenNow > takenNow && givenNow - takenNow > EventMemory::MostPooledBlocks)
        {
            givenCount.fetch_sub(count, std::memory_order_relaxed);
            for (Waiting* block = first; count > 0; --count)
            {
                Waiting* next = block->next;
                block->~Waiting();
                MarkTaken(block);
                ::operator delete(block);
                block = next;
            }
            return;
        }
        last->next = given.load(std::memory_order_relaxed);
        while (!given.compare_exchange_weak(last->next, first, std::memory_order_release, std::memory_order_relaxed))
        {
        }
    }

private:
    static constexpr std::size_t CacheLine = 64;

    // The givers' side: blocks pushed by any thread, taken all at once, and how many were given.
    alignas(CacheLine) std::atomic<Waiting*> given{nullptr};
    std::atomic<std::size_t> givenCount{0};
    // The takers' side.
    alignas(CacheLine) std::mutex takers; // guards ready
    Waiting* ready = nullptr;
    // How many were taken: written under takers, read by givers. The pool holds givenCount - taken.
    alignas(CacheLine) std::atomic<std::size_t> taken{0};
};

BlockPool& Pool()
{
    // Never destroyed: an event may be freed while the program ends.
    static BlockPool* const pool = new BlockPool();
    return *pool;
}

std::byte* AlignUp(std::byte* pointer, std::size_t alignment)
{
    const auto address = reinterpret_cast<std::uintptr_t>(pointer);
    return pointer + (alignment - address % alignment) % alignment;
}
} // namespace

EventMemory* EventMemory::Create()
{
    static_assert(Block::Header + sizeof(EventMemory) + alignof(std::max_align_t) < BlockSize / 8);
    Block* first = new (Pool().Take()) Block{nullptr, BlockSize - Block::Header, true};
    std::byte* place = first->Begin();
    std::byte* after = AlignUp(place + sizeof(EventMemory), alignof(std::max_align_t));
    return new (place) EventMemory(first, after, first->Begin() + first->size);
}

EventMemory::EventMemory(Block* first, std::byte* unusedFrom, std::byte* unusedTo)
    : blocks(first), unused(unusedFrom), unusedEnd(unusedTo)
{
}

void EventMemory::Release()
{
    Block* block = blocks;
    this->~EventMemory(); // in the last block, which goes back with the others
    Waiting* first = nullptr;
    Waiting* last = nullptr;
    std::size_t pooled = 0;
    while (block != nullptr)
    {
        Block* next = block->next;
        const bool fromPool = block->pooled;
        block->~Block();
        if (fromPool)
        {
            first = new (block) Waiting{first};
            MarkWaiting(first);
            last = last != nullptr ? last : first;
            ++pooled;
        }
        else
        {
            ::operator delete(block);
        }
        block = next;
    }
    if (pooled > 0)
    {
        Pool().Give(first, last, pooled);
    }
}

void* EventMemory::do_allocate(std::size_t bytes, std::size_t alignment)
{
    const std::size_t room = bytes + alignment;
    if (room > BlockSize - Block::Header)
    {
        // A block of its own; carving goes on in the current one.
        return AlignUp(AddBlock(::operator new(Block::Header + room), room, false)->Begin(), alignment);
    }
    std::byte* start = AlignUp(unused, alignment);
    if (start > unusedEnd || static_cast<std::size_t>(unusedEnd - start) < bytes)
    {
        Block* block = AddBlock(Pool().Take(), BlockSize - Block::Header, true);
        start = AlignUp(block->Begin(), alignment);
        unusedEnd = block->Begin() + block->size;
    }
    unused = start + bytes;
    return start;
}

EventMemory::Block* EventMemory::AddBlock(void* raw, std::size_t size, bool pooled)
{
    blocks = new (raw) Block{blocks, size, pooled};
    return blocks;
}
