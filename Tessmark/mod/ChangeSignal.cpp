/*
 * Puts ChangeSignal's sleep and wake on Portable's wait and wake calls.
 */
#include <mod/ChangeSignal.hpp>

#include <Portability.hpp>

void ChangeSignal::WaitWhileUnchanged(std::uint32_t seen, Clock::time_point deadline) const
{
    sleepers.fetch_add(1, std::memory_order_seq_cst);
    if (count.load(std::memory_order_seq_cst) == seen)
    {
        Portable::WaitWhileEqual(count, seen, deadline);
    }
    // Counted out whether it slept or not, so that Raise, once no one sleeps, skips the wake call
    // again.
    sleepers.fetch_sub(1, std::memory_order_seq_cst);
}

void ChangeSignal::Raise()
{
    count.fetch_add(1, std::memory_order_seq_cst);
    if (sleepers.load(std::memory_order_seq_cst) != 0)
    {
        Portable::WakeAllWaiting(count);
    }
}
