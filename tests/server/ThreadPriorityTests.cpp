#include "ServerFixture.hpp"

#include <LoopbackServer.hpp>

#if !defined(_WIN32)
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#endif

// A woken server thread must not take the game thread's CPU from it: the listener and the four
// workers run under the batch policy at a raised nice value, and only they, since the game's
// threads must keep theirs.
TEST_F(ServerTest, OnlyTheListenerAndTheWorkersGiveWayToTheGame)
{
#if defined(_WIN32)
    GTEST_SKIP() << "reads the threads' scheduling policy and nice value, which Windows threads do not have (there the server's threads take below-normal priority)";
#else
    // Each worker lowers itself when it takes its first connection: four idle ones reach all four.
    std::vector<std::unique_ptr<RawClient>> idle;
    for (int n = 0; n < 4; ++n)
    {
        idle.push_back(std::make_unique<RawClient>(port));
    }
    // A thread may raise its nice value but not lower it, so a test run niced further keeps its own.
    const int expectedNice = std::max(10, getpriority(PRIO_PROCESS, 0));
    const auto niceOfBatchThreads = [] {
        std::vector<int> nice;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        {
            const int thread = std::stoi(task.path().filename().string());
            if (sched_getscheduler(thread) == SCHED_BATCH)
            {
                nice.push_back(getpriority(PRIO_PROCESS, static_cast<id_t>(thread)));
            }
        }
        return nice;
    };
    WaitUntil([&] { return niceOfBatchThreads().size() >= 5; }, std::chrono::seconds(5));
    EXPECT_EQ(niceOfBatchThreads(), std::vector<int>(5, expectedNice));
    EXPECT_EQ(sched_getscheduler(0), SCHED_OTHER) << "the thread that started the server keeps its policy";
    // Each worker finishes its connection before the program ends, which would free what it still uses.
    for (const auto& client : idle)
    {
        client->Send("GET /status HTTP/1.1\r\nHost: test\r\n\r\n");
        EXPECT_EQ(client->ReadToEnd().ending, RawClient::Ending::ClosedCleanly);
    }
#endif
}
