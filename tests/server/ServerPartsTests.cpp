/*
 * Unit tests for the server's standalone pieces: chunked sending, the checks that sort socket and
 * accept errors, error text conversion and the events route's matching. RecordingStream gives
 * SendInChunks a write_some that records the size of every offer and can take short sends or fail
 * one chosen call. The error tests feed codes from several categories, because whether a code is a
 * client leaving or a temporary accept failure depends on its value and its category together.
 */
#include <server/AcceptErrors.hpp>
#include <server/ChunkedSend.hpp>
#include <server/ClientGone.hpp>
#include <server/ErrorText.hpp>
#include <server/Route.hpp>

#include <boost/asio/error.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/system/errc.hpp>
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace
{
// A stream that takes at most `accepts` bytes per send and fails the send numbered `failingSend`.
struct RecordingStream
{
    explicit RecordingStream(std::size_t acceptsPerSend, std::size_t failing = 0) : accepts(acceptsPerSend), failingSend(failing) {}

    std::size_t accepts;
    std::size_t failingSend; // 0: none fails
    std::vector<std::size_t> offered;
    std::string received;

    template <class ConstBufferSequence>
    std::size_t write_some(const ConstBufferSequence& buffers, boost::system::error_code& error)
    {
        // Only the first buffer of the sequence is read and recorded, so a sequence of several
        // buffers would be seen as its first alone.
        const boost::asio::const_buffer buffer = *boost::asio::buffer_sequence_begin(buffers);
        offered.push_back(buffer.size());
        // Calls are counted from 1 after the push, so failingSend 2 fails the second call; the
        // default 0 never equals a size after a push, so then no call fails.
        if (offered.size() == failingSend)
        {
            error = boost::asio::error::broken_pipe;
            return 0;
        }
        // A short send takes at most accepts bytes, and the caller has to offer what remains
        // again.
        const std::size_t taken = std::min(accepts, buffer.size());
        received.append(static_cast<const char*>(buffer.data()), taken);
        return taken;
    }
};

// Cycles through a to z so that a byte lost, repeated or out of place shows when received is
// compared with the message.
std::string Text(std::size_t size)
{
    std::string text;
    for (std::size_t i = 0; i < size; ++i)
    {
        text.push_back(static_cast<char>('a' + i % 26));
    }
    return text;
}

// Beast numbers versions as major times ten plus minor, so 11 is HTTP/1.1.
HttpRequest RequestFor(boost::beast::http::verb method, const char* target)
{
    return HttpRequest{method, target, 11};
}
} // namespace

TEST(SendInChunks, OffersAtMost65536BytesPerSendAndResumesAfterShortSends)
{
    const std::string message = Text(150000);
    RecordingStream whole{MaxSendSize};
    ASSERT_TRUE(SendInChunks(whole, message));
    EXPECT_EQ(whole.received, message);
    // 150000 bytes split as 65536 + 65536 + 18928. With 40000 taken per send, each full offer
    // leaves 110000, then 70000, then 30000 bytes, and the last offer is those 30000.
    EXPECT_EQ(whole.offered, (std::vector<std::size_t>{65536, 65536, 18928}));

    RecordingStream shortSends{40000};
    ASSERT_TRUE(SendInChunks(shortSends, message));
    EXPECT_EQ(shortSends.received, message);
    EXPECT_EQ(shortSends.offered, (std::vector<std::size_t>{65536, 65536, 65536, 30000}));
}

TEST(SendInChunks, StopsAtTheFirstFailedSend)
{
    // The first send takes a whole 65536-byte chunk and the second fails, so exactly MaxSendSize
    // bytes arrive and no third send is tried.
    RecordingStream failing{MaxSendSize, 2};
    EXPECT_FALSE(SendInChunks(failing, Text(200000)));
    EXPECT_EQ(failing.offered.size(), 2U);
    EXPECT_EQ(failing.received.size(), MaxSendSize);
}

TEST(IsClientGone, SilencesOnlyNotConnectedResetAndBrokenPipe)
{
    const auto& generic = boost::system::generic_category();
    EXPECT_TRUE(IsClientGone(boost::asio::error::not_connected));
    // The errc form of not_connected is in the generic category and still counts, unlike
    // ECONNRESET and EPIPE in that category below.
    EXPECT_TRUE(IsClientGone(boost::system::errc::make_error_code(boost::system::errc::not_connected)));
    EXPECT_TRUE(IsClientGone(boost::asio::error::connection_reset));
    EXPECT_TRUE(IsClientGone(boost::asio::error::broken_pipe));
    // Value and category must both match for reset and broken pipe.
    EXPECT_FALSE(IsClientGone({ECONNRESET, generic}));
    EXPECT_FALSE(IsClientGone({EPIPE, generic}));
    // End of stream and both kinds of timeout must not be taken for a client that left.
    EXPECT_FALSE(IsClientGone(boost::beast::http::error::end_of_stream));
    EXPECT_FALSE(IsClientGone(boost::beast::error::timeout));
    EXPECT_FALSE(IsClientGone(boost::asio::error::timed_out));
#if defined(_WIN32)
    // What Asio's names stand for there: WSAECONNRESET and ERROR_BROKEN_PIPE.
    const auto& system = boost::system::system_category();
    EXPECT_TRUE(IsClientGone({10054, system}));
    EXPECT_TRUE(IsClientGone({109, system}));
#endif
}

TEST(IsTemporaryAcceptError, RetriesOnlyShortagesAndConnectionsLostBeforeTheirAccept)
{
    namespace error = boost::asio::error;
    struct Case
    {
        boost::system::error_code code;
        bool temporary;
    };
    // Shortages of descriptors, buffers or memory, and connections aborted or reset before their
    // accept, are retried; faults of the listening socket itself are not.
    const std::vector<Case> cases = {
        {error::no_descriptors, true},
        {error::no_buffer_space, true},
        {error::no_memory, true},
        {error::connection_aborted, true},
        {error::connection_reset, true},
        {boost::system::errc::make_error_code(boost::system::errc::too_many_files_open_in_system), true},
        {error::bad_descriptor, false},
        {error::invalid_argument, false},
        {error::access_denied, false},
        {error::operation_aborted, false},
        {error::address_in_use, false},
        {error::not_socket, false},
    };
    for (const Case& row : cases)
    {
        // The message is streamed so that a failing row names its own code.
        EXPECT_EQ(IsTemporaryAcceptError(row.code), row.temporary) << row.code.message();
    }
#if !defined(_WIN32)
    // On POSIX the raw ENFILE in the system category must count too, besides the errc form in the
    // generic category above.
    EXPECT_TRUE(IsTemporaryAcceptError({ENFILE, boost::system::system_category()}));
#endif
}

TEST(ErrorTextToWide, KeepsConvertibleTextAndMarksWhatIsNotUtf8)
{
    EXPECT_EQ(ErrorTextToWide("end of stream"), L"end of stream");
    EXPECT_EQ(ErrorTextToWide("caf\xC3\xA9"), L"caf\u00E9");
    // The literal is split because a hex escape takes every hex digit after it, and the c would
    // join \xFC. The lone byte is not UTF-8 and becomes one U+FFFD, while the two-byte sequence in
    // the line above decodes to a single character.
    EXPECT_EQ(ErrorTextToWide("Verbindung zur\xFC" "ckgesetzt"), L"Verbindung zur\uFFFDckgesetzt");
}

TEST(EventsRoute, MatchesTheEventsPathAndItsQueriesOnly)
{
    using boost::beast::http::verb;
    struct MatchCase
    {
        const char* target;
        bool matches;
    };
    // Only "/events" itself or "/events" with a query matches; a trailing slash, any other suffix,
    // another case or an empty target does not.
    const std::vector<MatchCase> cases = {
        {"/events", true},          {"/events?", true},   {"/events?since=3", true}, {"/events/stream", false},
        {"/events/", false},        {"/eventsX", false},  {"/event", false},         {"/Events", false},
        {"/status", false},         {"", false},
    };
    EventsRoute route;
    for (const MatchCase& row : cases)
    {
        EXPECT_EQ(route.Matches(RequestFor(verb::get, row.target)), row.matches) << row.target;
    }
    EXPECT_TRUE(route.Matches(RequestFor(verb::post, "/events"))) << "the method is the handler's concern";
}
