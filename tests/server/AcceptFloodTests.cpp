/*
 * Runs the web server in a forked child limited to 64 file descriptors and floods it from the
 * parent with 200 idle connections, so the listener's accept fails with too many open files. The
 * child's log lines about failed accepts or server failure are written to a pipe, and the parent
 * collects them through Log, reading without blocking. The test checks that the listener logs one
 * retry line, never logs a server failure, and answers status requests again once the flood has
 * closed.
 */
#include "RawClient.hpp"

#include <LoopbackServer.hpp>
#include <server/Webserver.hpp>

#include <StandIn/LogCapture.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
constexpr rlim_t DescriptorLimit = 64;
// Far above DescriptorLimit, so accepted connections use up the child's descriptors.
constexpr int FloodSize = 200;

// Passes the listener's lines of the server's log to a pipe: only they are of interest, and so few
// that the pipe never fills.
class ListenerLinesToPipe : public RC::Output::OutputDevice
{
public:
    explicit ListenerLinesToPipe(int pipeEnd) : fd(pipeEnd) {}

    void receive(int, std::wstring_view text) override
    {
        if (text.find(L"Accept failed") != std::wstring_view::npos || text.find(L"server failure") != std::wstring_view::npos)
        {
            const std::string line = RC::StandIn::WideToUtf8Lenient(text);
            // The result is ignored; a failed write only loses that line.
            [[maybe_unused]] const auto written = ::write(fd, line.data(), line.size());
        }
    }

private:
    int fd;
};

// The server in a child process that may hold at most 64 descriptors, so that the clients of the
// flood, here, are not limited with it.
class LimitedServer
{
public:
    LimitedServer() : port(PickFreePort())
    {
        int ends[2];
        if (::pipe(ends) != 0)
        {
            throw std::runtime_error("no pipe");
        }
        // The limit is set in the child before the server starts, so only the server's sockets
        // count against it. The pause loop keeps the child alive until the destructor kills it.
        child = ::fork();
        if (child == 0)
        {
            ::close(ends[0]);
            // Soft and hard limit are both 64, so the child cannot raise them again.
            const rlimit limit{DescriptorLimit, DescriptorLimit};
            ::setrlimit(RLIMIT_NOFILE, &limit);
            RC::StandIn::SetStdoutEcho(false);
            RC::StandIn::AttachDevice(std::make_shared<ListenerLinesToPipe>(ends[1]));
            SetPortSetting(std::to_string(port));
            Webserver::GetInstance();
            for (;;)
            {
                ::pause();
            }
        }
        ::close(ends[1]);
        // Non-blocking, so Log returns as soon as the pipe is empty.
        lines = ends[0];
        ::fcntl(lines, F_SETFL, O_NONBLOCK);
    }

    ~LimitedServer()
    {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        ::close(lines);
    }

    LimitedServer(const LimitedServer&) = delete;
    LimitedServer& operator=(const LimitedServer&) = delete;

    // The listener's lines logged so far.
    const std::string& Log()
    {
        char chunk[4096];
        ssize_t read = 0;
        // The loop ends on 0 when the child's write end is closed, or on -1 when nothing is
        // waiting.
        while ((read = ::read(lines, chunk, sizeof chunk)) > 0)
        {
            log.append(chunk, static_cast<std::size_t>(read));
        }
        return log;
    }

    std::size_t CountInLog(const std::string& line)
    {
        std::size_t count = 0;
        // Log() refreshes the buffer once, and later searches reuse it. Each search restarts one
        // past the last match.
        for (std::size_t at = Log().find(line); at != std::string::npos; at = log.find(line, at + 1))
        {
            ++count;
        }
        return count;
    }

    const unsigned short port;

private:
    pid_t child = -1;
    int lines = -1;
    std::string log;
};
} // namespace
#endif

TEST(AcceptFlood, ListenerOutlivesAFloodThatExhaustsItsDescriptors)
{
#if defined(_WIN32)
    GTEST_SKIP() << "Windows sets no per-process limit on sockets that a test could lower";
#elif defined(TESSMARK_VPTR_CHECK_NEEDS_DESCRIPTORS)
    GTEST_SKIP() << "UndefinedBehaviorSanitizer's vptr check needs a free descriptor (it tests memory through a pipe) "
                    "and aborts the server once none is left; the Release and ThreadSanitizer builds run this test";
#else
    LimitedServer server;
    ASSERT_TRUE(WaitUntil([&] { return AnswersStatus(server.port); }, std::chrono::seconds(10)));
    const std::string retryLine = "[Tessmark] Accept failed, retrying: Too many open files\n";
    {
        // Idle connections: each that is accepted holds a descriptor until its request time is over.
        std::vector<std::unique_ptr<RawClient>> flood;
        for (int n = 0; n < FloodSize; ++n)
        {
            flood.push_back(std::make_unique<RawClient>(server.port));
        }
        // Waits until the flood has driven the child out of descriptors.
        ASSERT_TRUE(WaitUntil([&] { return server.CountInLog(retryLine) > 0; }, std::chrono::seconds(10)));
        // The listener retries every 50 ms meanwhile.
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    // Destroying the clients at the end of the scope frees the child's descriptors, so the
    // listener must be accepting again.
    EXPECT_TRUE(WaitUntil([&] { return AnswersStatus(server.port); }, std::chrono::seconds(15)));
    // Exactly one line, although the listener retries for about a second: repeated failures must
    // not each be logged.
    EXPECT_EQ(server.CountInLog(retryLine), 1U) << server.Log();
    EXPECT_EQ(server.CountInLog("server failure"), 0U) << server.Log();
#endif
}
