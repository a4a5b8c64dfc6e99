/*
 * Runs the reader_load program as a child process joined by two pipes: the child's standard input
 * is written through toChild and its standard output is read through fromChild. The constructor
 * returns only after the child prints "ready". Stop closes toChild, reads the poll count the child
 * prints, reaps the child, then pushes one event and waits on the stream-end counter. Stop keeps
 * its result in polls, so later calls, the destructor's among them, return it without repeating
 * the shutdown.
 */
#include "ReaderLoad.hpp"

#include <mod/EventLog.hpp>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>

extern char** environ;

namespace
{
using namespace std::chrono_literals;

std::string ReaderProgram()
{
    // The program is found beside the running executable through /proc/self/exe, not through the
    // working directory.
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "reader_load").string();
}

void ThrowIf(bool failed, const char* what)
{
    if (failed)
    {
        throw std::runtime_error(what);
    }
}
} // namespace

// endsBefore is read before the child opens any stream, so Stop waits only for ends this load
// causes.
ReaderLoad::ReaderLoad(unsigned short port, StreamEndCounter& streamEnds) : ends(streamEnds), endsBefore(streamEnds.Count())
{
    std::array<int, 2> input{};
    std::array<int, 2> output{};
    ThrowIf(::pipe(input.data()) != 0 || ::pipe(output.data()) != 0, "pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    // The child closes the parent's pipe ends, so closing toChild later gives the child end of
    // input.
    posix_spawn_file_actions_addclose(&actions, input[1]);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    std::string program = ReaderProgram();
    std::string portText = std::to_string(port);
    std::array<char*, 3> arguments{program.data(), portText.data(), nullptr};
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    toChild = input[1];
    fromChild = ::fdopen(output[0], "r");
    ThrowIf(spawned != 0, "cannot start reader_load");

    std::array<char, 32> line{};
    // A line other than "ready\n", or end of file, stops the child before throwing, because the
    // destructor does not run when a constructor throws.
    if (std::fgets(line.data(), line.size(), fromChild) == nullptr || std::string(line.data()) != "ready\n")
    {
        Stop();
        throw std::runtime_error("reader_load did not get its streams");
    }
}

ReaderLoad::~ReaderLoad()
{
    Stop();
}

std::uint64_t ReaderLoad::Stop()
{
    // Set by the first call, so the descriptors are closed and the child waited for once.
    if (polls)
    {
        return *polls;
    }
    ::close(toChild);
    std::array<char, 32> line{};
    // No line from the child counts as zero polls.
    polls = std::fgets(line.data(), line.size(), fromChild) != nullptr ? std::stoull(line.data()) : 0;
    std::fclose(fromChild);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The reader reset its streams; each notices at its next write that its client has gone.
    EventLog::GetInstance().Push({{"hook", "ServerRemovePolicePlayer"}});
    ends.WaitBeyond(endsBefore + 1, 10s);
    return *polls;
}
