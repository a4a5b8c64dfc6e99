#pragma once

#include <cstddef>
#include <cstdint>

// The event log tests' own global operator new and delete (TestAllocator.cpp replaces them in the
// program that links it), so that a test can make the allocations of one thread fail and see what
// the code under test allocates and frees.

// While it lives, the allocations of the thread that made it fail with std::bad_alloc once the
// next `succeeding` ones have been made. Scopes do not nest.
class FailingAllocations
{
public:
    explicit FailingAllocations(std::size_t succeeding);
    ~FailingAllocations();
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;
};

// Every call of operator new or delete on this thread so far.
std::uint64_t AllocatorCallsOnThisThread();

// Tells whether the allocation that begins at address has been freed since the watch began. One
// watch at a time in the program.
class FreeWatch
{
public:
    explicit FreeWatch(const void* address);
    ~FreeWatch();
    FreeWatch(const FreeWatch&) = delete;
    FreeWatch& operator=(const FreeWatch&) = delete;

    bool Freed() const;
};
