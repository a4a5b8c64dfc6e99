#pragma once

#include <server/Asio.hpp>

#include <boost/system/error_code.hpp>

#include <array>

// Whether the client of a socket in non-blocking mode has closed or reset its connection, without
// waiting. A stream never reads its client, so without this a client that left is noticed only at
// the next write that fails, which after an orderly close is the second one. Whatever the client sent
// is read and discarded; a client that keeps sending counts as present after a bounded amount.
inline bool ClientHasLeft(boost::asio::ip::tcp::socket& socket)
{
    constexpr int MaxReadsPerCheck = 16;
    std::array<char, 4096> discarded{};
    for (int reads = 0; reads < MaxReadsPerCheck; ++reads)
    {
        boost::system::error_code error;
        socket.read_some(boost::asio::buffer(discarded), error);
        if (error == boost::asio::error::would_block || error == boost::asio::error::try_again)
        {
            return false;
        }
        if (error)
        {
            // The end of the stream after an orderly close, or the reset.
            return true;
        }
    }
    return false;
}
