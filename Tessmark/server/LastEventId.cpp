/*
 * Splits a Last-Event-ID at its first colon. When the part before it cannot be read, nothing is
 * kept. Otherwise it is the epoch, and the rest (or the whole value when there is no colon) is
 * read as the sequence.
 */
#include <server/LastEventId.hpp>

#include <server/NumberText.hpp>

LastEventId ParseLastEventId(std::string_view value)
{
    LastEventId id;
    std::string_view seqText = value;
    if (const std::size_t colon = value.find(':'); colon != std::string_view::npos)
    {
        const std::optional<std::uint64_t> epoch = ReadUnsignedDecimal(value.substr(0, colon));
        if (!epoch)
        {
            // Returning here leaves seq empty too: "x:5" gives epoch 0 and no seq.
            return id;
        }
        id.epoch = *epoch;
        seqText = value.substr(colon + 1);
    }
    id.seq = ReadUnsignedDecimal(seqText);
    return id;
}
