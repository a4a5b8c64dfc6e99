#pragma once

#include <boost/json/memory_resource.hpp>
#include <boost/json/object.hpp>
#include <boost/json/storage_ptr.hpp>

#include <atomic>
#include <cstddef>
#include <new>

// Storage that counts the events alive that were built with it: each event gets an instance of its
// own, which lives exactly as long as the event.
class CountedStorage final : public boost::json::memory_resource
{
public:
    explicit CountedStorage(std::atomic<int>& counter) : alive(counter) { ++alive; }
    ~CountedStorage() override { --alive; }
    CountedStorage(const CountedStorage&) = delete;
    CountedStorage& operator=(const CountedStorage&) = delete;

private:
    void* do_allocate(std::size_t bytes, std::size_t) override { return ::operator new(bytes); }
    void do_deallocate(void* memory, std::size_t, std::size_t) override { ::operator delete(memory); }
    bool do_is_equal(const boost::json::memory_resource& other) const noexcept override { return this == &other; }

    std::atomic<int>& alive;
};

// An event counted in alive while it lives.
inline boost::json::object CountedEvent(std::atomic<int>& alive)
{
    boost::json::object event(boost::json::make_shared_resource<CountedStorage>(alive));
    event["hook"] = "Counted";
    event["timestamp"] = 0;
    event["data"].emplace_object();
    return event;
}
