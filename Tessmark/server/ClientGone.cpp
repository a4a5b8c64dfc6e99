#include <server/ClientGone.hpp>

#include <boost/asio/error.hpp>
#include <boost/system/errc.hpp>

bool IsClientGone(const boost::system::error_code& error)
{
    // Asio's names are system-category codes of the platform: on Windows 10054 (WSAECONNRESET) and
    // 109 (ERROR_BROKEN_PIPE). Comparing error codes matches value and category both.
    const boost::system::error_code reset = boost::asio::error::connection_reset;
    const boost::system::error_code brokenPipe = boost::asio::error::broken_pipe;
    return error == boost::system::errc::not_connected || error == reset || error == brokenPipe;
}
