#include "TestAllocator.hpp"

#include <mod/EventDraft.hpp>
#include <mod/EventLog.hpp>
#include <mod/EventMemory.hpp>

#include <boost/json/array.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/string.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
// Fills an event; every value is made with the event's own storage, as the extractors make them.
using Filler = std::function<void(boost::json::object&)>;

struct Shape
{
    const char* name;
    Filler fill;
};

void ManyMembers(boost::json::object& event)
{
    // Several blocks' worth, with tables left behind by growing one member at a time.
    for (int i = 0; i < 600; ++i)
    {
        event["member" + std::to_string(i)] = std::string(static_cast<std::size_t>(i % 40), 'a');
    }
}

void LargerThanABlock(boost::json::object& event)
{
    event["before"] = "short";
    event["large"] = std::string(3 * EventMemory::BlockSize, 'x');
    event["after"] = std::string(100, 'y'); // carved from the block in use before the large one
}

void AboutABlock(boost::json::object& event)
{
    // Every size around what one block holds, where carving turns to a block of its own.
    for (std::size_t size = EventMemory::BlockSize - 96; size < EventMemory::BlockSize + 16; ++size)
    {
        event["s" + std::to_string(size)] = std::string(size, 'b');
    }
}

void Nested(boost::json::object& event)
{
    boost::json::array cargos(event.storage());
    for (int i = 0; i < 20; ++i)
    {
        boost::json::object cargo(event.storage());
        cargo["Net_CargoKey"] = "Cargo" + std::to_string(i) + std::string(20, 'k');
        cargo["Net_Weight"] = 1.5 * i;
        cargo["Net_DeliveryId"] = i;
        cargo["Location"].emplace_object()["X"] = -i;
        cargos.push_back(std::move(cargo));
    }
    event["data"].emplace_object()["Cargos"] = std::move(cargos);
}

void OddSizes(boost::json::object& event)
{
    // Strings of every length between values of 8-byte alignment.
    for (int i = 1; i < 70; ++i)
    {
        event[std::string(static_cast<std::size_t>(i), 'k')] = std::string(static_cast<std::size_t>(i), 's');
        event["n" + std::to_string(i)] = static_cast<double>(i) / 3;
    }
}

class EventMemoryShapes : public ::testing::TestWithParam<Shape>
{
};

INSTANTIATE_TEST_SUITE_P(EventMemory, EventMemoryShapes,
                         ::testing::Values(Shape{"Empty", [](boost::json::object&) {}}, Shape{"ManyMembers", ManyMembers},
                                           Shape{"LargerThanABlock", LargerThanABlock}, Shape{"AboutABlock", AboutABlock},
                                           Shape{"Nested", Nested},
                                           Shape{"OddSizes", OddSizes}),
                         [](const auto& shape) { return std::string(shape.param.name); });

// Built in an event's memory, pushed, and read back: exactly what the same building gives in
// the default storage.
TEST_P(EventMemoryShapes, AnEventInItsOwnMemoryIsTheEventBuiltAnywhere)
{
    boost::json::object plain;
    GetParam().fill(plain);
    plain["_seq"] = 1;
    const std::string expected = boost::json::serialize(plain);

    EventLog log;
    {
        EventDraft draft(4);
        GetParam().fill(draft.Event());
        log.Push(std::move(draft));
    }
    const auto records = log.Since(0);
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(boost::json::serialize(records[0].Copy()), expected);
    EXPECT_EQ(records[0].Text(), expected);
    EXPECT_EQ(records[0].Copy(), plain);
}

// Several threads copy one stored event and take its text at once, and the copies outlive it: the
// event's blocks go back to the pool while the copies are checked.
TEST(EventMemory, AStoredEventIsReadOnAnyThreadAndItsCopiesOutliveIt)
{
    boost::json::object plain;
    Nested(plain);
    EventLog log;
    {
        EventDraft draft(4);
        Nested(draft.Event());
        log.Push(std::move(draft));
    }
    plain["_seq"] = 1;
    const std::string text = boost::json::serialize(plain);
    std::vector<EventRecord> held = log.Since(0);
    ASSERT_EQ(held.size(), 1U);

    std::atomic<int> differing{0};
    std::vector<boost::json::object> kept(4);
    std::vector<std::thread> copiers;
    for (auto& copy : kept)
    {
        copiers.emplace_back([&held, &plain, &text, &differing, &copy] {
            for (int i = 0; i < 50; ++i)
            {
                differing += held[0].Copy() == plain && held[0].Text() == text ? 0 : 1;
            }
            copy = held[0].Copy();
        });
    }
    for (auto& copier : copiers)
    {
        copier.join();
    }
    held.clear();
    for (std::size_t i = 0; i < EventLog::Capacity * 2; ++i)
    {
        log.Push(boost::json::object{{"hook", "After"}});
    }
    static_cast<void>(log.Since(0)); // drops it

    EXPECT_EQ(differing.load(), 0);
    for (const auto& copy : kept)
    {
        EXPECT_EQ(copy, plain);
    }
}

// The blocks of a freed event serve the events built after it: building them costs no allocator
// call, and no memory the process had not had before. The pool may hand out blocks given back
// earlier first, so events are built, and kept, until one is carved where the freed one was.
TEST(EventMemory, AFreedEventsBlocksServeTheEventsAfterIt)
{
    const auto carve = [](EventDraft& draft) {
        draft.Event()["text"] = std::string(100, 't');
        return static_cast<const void*>(draft.Event().at("text").as_string().data());
    };
    const void* freed = nullptr;
    {
        EventDraft draft(1);
        freed = carve(draft);
    }
    std::vector<EventDraft> later;
    bool reused = false;
    // More than the pool keeps: a pool that never hands the freed block out again fails.
    while (!reused && later.size() < 2 * 4096)
    {
        reused = carve(later.emplace_back(1)) == freed;
    }
    EXPECT_TRUE(reused);
}

// Whatever the pool held before: filled to the most it keeps, it still takes back the blocks of an
// event built from it, so freeing that event calls no allocator.
TEST(EventMemory, FreeingAnEventCallsNoAllocatorWhenThePoolIsFull)
{
    {
        std::vector<EventDraft> many;
        many.reserve(EventMemory::MostPooledBlocks + 16);
        while (many.size() < many.capacity())
        {
            many.emplace_back(1);
        }
    }
    for (int cycle = 0; cycle < 4; ++cycle)
    {
        std::optional<EventDraft> draft(std::in_place, 1);
        const std::uint64_t before = AllocatorCallsOnThisThread();
        draft.reset();
        EXPECT_EQ(AllocatorCallsOnThisThread(), before) << "cycle " << cycle;
    }
}
} // namespace
