#include <server/AcceptErrors.hpp>

#include <boost/system/errc.hpp>

#include <algorithm>
#include <array>

bool IsTemporaryAcceptError(const boost::system::error_code& error)
{
    // Compared as conditions, so that each platform's codes count: Boost maps WSAEMFILE to
    // too_many_files_open and WSAENOBUFS to no_buffer_space.
    using boost::system::errc::errc_t;
    static constexpr std::array<errc_t, 6> temporary = {
        errc_t::too_many_files_open, errc_t::too_many_files_open_in_system, errc_t::no_buffer_space,
        errc_t::not_enough_memory,   errc_t::connection_aborted,            errc_t::connection_reset,
    };
    return std::ranges::any_of(temporary, [&error](errc_t condition) { return error == condition; });
}
