#pragma once

#include <boost/asio/buffer.hpp>
#include <boost/system/error_code.hpp>

#include <algorithm>
#include <cstddef>
#include <string_view>

// The most one send of a stream message offers the socket.
inline constexpr std::size_t MaxSendSize = 65536;

// Sends every byte of text in sends of at most MaxSendSize bytes, each starting after what the
// previous ones took; a send that takes less is no failure. False when a send reports an error.
template <class SyncWriteStream>
bool SendInChunks(SyncWriteStream& stream, std::string_view text)
{
    std::size_t sent = 0;
    while (sent < text.size())
    {
        boost::system::error_code error;
        const std::size_t size = std::min(MaxSendSize, text.size() - sent);
        sent += stream.write_some(boost::asio::buffer(text.data() + sent, size), error);
        if (error)
        {
            return false;
        }
    }
    return true;
}
