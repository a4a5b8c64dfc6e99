#include <mod/EventMemory.hpp>

#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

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
// Blocks of BlockSize that freed events gave back, for the next events: taking one costs no
// allocator call and no page the process has not touched yet. Readers that hold events for a while
// make the log use more blocks until they let go; the pool keeps those for the next time, up to
// 16 MiB.
class BlockPool
{
public:
    BlockPool() { kept.reserve(MostKept); }

    void* Take()
    {
        {
            const std::lock_guard lock(mutex);
            if (!kept.empty())
            {
                void* block = kept.back();
                kept.pop_back();
                return block;
            }
        }
        return ::operator new(EventMemory::BlockSize);
    }

    void Give(void* block)
    {
        {
            const std::lock_guard lock(mutex);
            if (kept.size() < MostKept)
            {
                kept.push_back(block);
                return;
            }
        }
        ::operator delete(block);
    }

private:
    static constexpr std::size_t MostKept = 4096;
    std::mutex mutex;
    std::vector<void*> kept;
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

EventMemory::~EventMemory()
{
    while (blocks != nullptr)
    {
        Block* next = blocks->next;
        const bool pooled = blocks->pooled;
        blocks->~Block();
        if (pooled)
        {
            Pool().Give(blocks);
        }
        else
        {
            ::operator delete(blocks);
        }
        blocks = next;
    }
}

void* EventMemory::do_allocate(std::size_t bytes, std::size_t alignment)
{
    if (sealed.load(std::memory_order_acquire))
    {
        const std::lock_guard lock(copying);
        return Carve(bytes, alignment);
    }
    return Carve(bytes, alignment);
}

void* EventMemory::Carve(std::size_t bytes, std::size_t alignment)
{
    const std::size_t room = bytes + alignment;
    if (room > BlockSize - Block::Header)
    {
        // A block of its own; carving goes on in the current one.
        return AlignUp(AddBlock(::operator new(Block::Header + room), room, false)->Begin(), alignment);
    }
    std::byte* start = unused != nullptr ? AlignUp(unused, alignment) : nullptr;
    if (start == nullptr || static_cast<std::size_t>(unusedEnd - start) < bytes)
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
