#pragma once

#include <Portability.hpp>
#include <server/Asio.hpp>

#include <boost/beast/core/error.hpp>
#include <boost/system/error_code.hpp>
#include <boost/system/system_error.hpp>

#include <algorithm>
#include <chrono>
#include <cstddef>

// Blocking reads and writes on a socket in non-blocking mode that give up at a deadline: a blocking
// socket read waits in the system for as long as the peer likes, whatever time-out the socket has.
// A read or write that cannot make progress before the deadline fails with beast's timeout error,
// and so does one that has waited for the idle limit since the last progress. A write is not
// attempted once its time is up, so that a peer taking a few bytes at a time cannot stretch it.
//
// Progress is any byte that the socket takes. A waiting write is tried again every SendRetrySlice:
// Linux reports a socket writable only once a large part of its self-tuned send buffer (up to
// 4 MB) has drained, but takes bytes as soon as the peer has taken some, so that a slow link that
// takes a few KB a second makes progress long before it would be reported writable.
class DeadlineStream
{
public:
    using Clock = std::chrono::steady_clock;

    // The socket must be in non-blocking mode.
    DeadlineStream(boost::asio::ip::tcp::socket& connection, Clock::time_point giveUpAt)
        : DeadlineStream(connection, giveUpAt, giveUpAt - Clock::now())
    {
    }
    DeadlineStream(boost::asio::ip::tcp::socket& connection, Clock::time_point giveUpAt, Clock::duration idleLimit)
        : socket(connection), deadline(giveUpAt), idle(idleLimit), lastProgress(Clock::now())
    {
    }

    template <class MutableBufferSequence>
    std::size_t read_some(const MutableBufferSequence& buffers, boost::system::error_code& error)
    {
        return Transfer(Portable::SocketDirection::Receive, [&] { return socket.read_some(buffers, error); }, error);
    }

    template <class MutableBufferSequence>
    std::size_t read_some(const MutableBufferSequence& buffers)
    {
        boost::system::error_code error;
        const std::size_t transferred = read_some(buffers, error);
        ThrowOnError(error);
        return transferred;
    }

    template <class ConstBufferSequence>
    std::size_t write_some(const ConstBufferSequence& buffers, boost::system::error_code& error)
    {
        return Transfer(Portable::SocketDirection::Send, [&] { return socket.write_some(buffers, error); }, error);
    }

    template <class ConstBufferSequence>
    std::size_t write_some(const ConstBufferSequence& buffers)
    {
        boost::system::error_code error;
        const std::size_t transferred = write_some(buffers, error);
        ThrowOnError(error);
        return transferred;
    }

private:
    template <class Operation>
    std::size_t Transfer(Portable::SocketDirection direction, Operation operation, boost::system::error_code& error)
    {
        for (;;)
        {
            if (direction == Portable::SocketDirection::Send && Clock::now() >= GiveUpAt())
            {
                error = boost::beast::error::timeout;
                return 0;
            }
            const std::size_t transferred = operation();
            if (error != boost::asio::error::would_block && error != boost::asio::error::try_again)
            {
                if (transferred > 0)
                {
                    lastProgress = Clock::now();
                }
                return transferred;
            }
            if (!AwaitReady(direction))
            {
                error = boost::beast::error::timeout;
                return 0;
            }
        }
    }

    Clock::time_point GiveUpAt() const { return std::min(deadline, lastProgress + idle); }

    // False once the time is up; otherwise waits until the socket may be ready or the time is up,
    // and the caller tries again.
    bool AwaitReady(Portable::SocketDirection direction)
    {
        const auto remaining = GiveUpAt() - Clock::now();
        if (remaining <= Clock::duration::zero())
        {
            return false;
        }
        // A send waits a retry slice at most; a read a minute, so that the count fits the system
        // call's int whatever the deadline.
        const auto longest = direction == Portable::SocketDirection::Send ? SendRetrySlice : std::chrono::milliseconds(60'000);
        const auto wait = std::min(std::chrono::ceil<std::chrono::milliseconds>(remaining), longest);
        Portable::WaitForSocket(socket.native_handle(), direction, static_cast<int>(wait.count()));
        return true;
    }

    static constexpr std::chrono::milliseconds SendRetrySlice{100};

    static void ThrowOnError(const boost::system::error_code& error)
    {
        if (error)
        {
            throw boost::system::system_error(error);
        }
    }

    boost::asio::ip::tcp::socket& socket;
    Clock::time_point deadline;
    Clock::duration idle;
    Clock::time_point lastProgress;
};
