#pragma once

#include <RawClient.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

// One message of "/events/stream": an event frame ("id: epoch:seq\ndata: json\n\n"), or one of
// the two comments.
struct StreamMessage
{
    enum class Kind
    {
        Frame,
        MissedEvents,
        Heartbeat,
    };
    Kind kind;
    std::uint64_t epoch = 0;
    std::uint64_t seq = 0;
};

// Thrown for a message that is none of the three, or a frame whose data is not its event.
class MalformedMessage : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Reads the stream's response header; true when the server admitted the stream, false when it
// refused it with its 503 reply. Throws MalformedMessage for any other answer.
bool ReadStreamAdmission(RawClient& stream);

// The next message; throws std::runtime_error when none comes within the time, MalformedMessage
// when it is malformed.
StreamMessage ReadStreamMessage(RawClient& stream, RawClient::Milliseconds timeout);
