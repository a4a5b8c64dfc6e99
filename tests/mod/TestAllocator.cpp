/*
 * Replaces every global operator new and delete in the test binary, so tests can count allocator
 * calls per thread, make allocations fail once a set number have succeeded, and learn whether one
 * watched address was freed. Every form leads into Allocate or Free. The throwing forms turn a
 * null result into std::bad_alloc, while the nothrow forms return the null. FailingAllocations
 * sets this thread's budget for its own lifetime, and FreeWatch sets the one process-wide watched
 * address until it is destroyed.
 */
#include "TestAllocator.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
constexpr std::int64_t NoFailure = -1;

// Allocations left to succeed on this thread before they fail; NoFailure when none will.
thread_local std::int64_t succeedingLeft = NoFailure;
thread_local std::uint64_t callsOnThisThread = 0;

std::atomic<const void*> watched{nullptr};
std::atomic<bool> watchedFreed{false};

// Each call is counted, even one that fails. With a budget of 2, two calls succeed and bring it to
// 0, and every call after that fails until the budget is reset.
bool ShouldFail()
{
    ++callsOnThisThread;
    if (succeedingLeft == NoFailure)
    {
        return false;
    }
    if (succeedingLeft == 0)
    {
        return true;
    }
    --succeedingLeft;
    return false;
}

void* Allocate(std::size_t size, std::size_t alignment)
{
    if (ShouldFail())
    {
        return nullptr;
    }
    // A zero-byte request still gets a real block, so that each operator new returns a distinct
    // non-null pointer.
    const std::size_t bytes = size == 0 ? 1 : size;
    // Alignments up to max_align_t are already met by malloc.
    if (alignment <= alignof(std::max_align_t))
    {
        return std::malloc(bytes);
    }
#if defined(_WIN32)
    return _aligned_malloc(bytes, alignment);
#else
    // aligned_alloc takes a size that is a multiple of the alignment, so the size is rounded up:
    // 100 bytes at an alignment of 64 becomes 128.
    return std::aligned_alloc(alignment, (bytes + alignment - 1) / alignment * alignment);
#endif
}

void* AllocateOrThrow(std::size_t size, std::size_t alignment)
{
    void* memory = Allocate(size, alignment);
    if (memory == nullptr)
    {
        throw std::bad_alloc();
    }
    return memory;
}

void Free(void* memory, std::size_t alignment)
{
    // Frees are counted too, even a delete of null, so a test can check that freeing made no
    // allocator call at all.
    ++callsOnThisThread;
    if (memory == nullptr)
    {
        return;
    }
    // Only the single address set by FreeWatch is tracked, and the flag stays set until the next
    // FreeWatch.
    if (memory == watched.load(std::memory_order_relaxed))
    {
        watchedFreed.store(true, std::memory_order_relaxed);
    }
#if defined(_WIN32)
    // On Windows, blocks from _aligned_malloc must go back through _aligned_free, so over-aligned
    // frees take this path; elsewhere, free releases both kinds.
    if (alignment > alignof(std::max_align_t))
    {
        _aligned_free(memory);
        return;
    }
#else
    static_cast<void>(alignment);
#endif
    std::free(memory);
}

constexpr std::size_t Plain = alignof(std::max_align_t);
} // namespace

FailingAllocations::FailingAllocations(std::size_t succeeding)
{
    // The budget applies to this thread only; other threads keep allocating normally.
    succeedingLeft = static_cast<std::int64_t>(succeeding);
}

FailingAllocations::~FailingAllocations()
{
    // Restores unlimited success whatever budget was left, including one that had already run out.
    succeedingLeft = NoFailure;
}

std::uint64_t AllocatorCallsOnThisThread()
{
    return callsOnThisThread;
}

FreeWatch::FreeWatch(const void* address)
{
    // The flag is cleared before the new address is set, so a result from an earlier watch does
    // not carry over.
    watchedFreed.store(false, std::memory_order_relaxed);
    watched.store(address, std::memory_order_relaxed);
}

FreeWatch::~FreeWatch()
{
    watched.store(nullptr, std::memory_order_relaxed);
}

bool FreeWatch::Freed() const
{
    return watchedFreed.load(std::memory_order_relaxed);
}

// The replacements: every form of the global operator new and delete.
void* operator new(std::size_t size)
{
    return AllocateOrThrow(size, Plain);
}
void* operator new[](std::size_t size)
{
    return AllocateOrThrow(size, Plain);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return AllocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return AllocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size, Plain);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size, Plain);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return Allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return Allocate(size, static_cast<std::size_t>(alignment));
}
void operator delete(void* memory) noexcept
{
    Free(memory, Plain);
}
void operator delete[](void* memory) noexcept
{
    Free(memory, Plain);
}
// The sized forms ignore the size, because malloc and free keep track of it themselves.
void operator delete(void* memory, std::size_t) noexcept
{
    Free(memory, Plain);
}
void operator delete[](void* memory, std::size_t) noexcept
{
    Free(memory, Plain);
}
void operator delete(void* memory, std::align_val_t alignment) noexcept
{
    Free(memory, static_cast<std::size_t>(alignment));
}
void operator delete[](void* memory, std::align_val_t alignment) noexcept
{
    Free(memory, static_cast<std::size_t>(alignment));
}
void operator delete(void* memory, std::size_t, std::align_val_t alignment) noexcept
{
    Free(memory, static_cast<std::size_t>(alignment));
}
void operator delete[](void* memory, std::size_t, std::align_val_t alignment) noexcept
{
    Free(memory, static_cast<std::size_t>(alignment));
}
void operator delete(void* memory, const std::nothrow_t&) noexcept
{
    Free(memory, Plain);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept
{
    Free(memory, Plain);
}
void operator delete(void* memory, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    Free(memory, static_cast<std::size_t>(alignment));
}
void operator delete[](void* memory, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    Free(memory, static_cast<std::size_t>(alignment));
}
