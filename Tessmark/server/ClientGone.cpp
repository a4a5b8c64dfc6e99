#include <server/ClientGone.hpp>

#include <Portability.hpp>

#include <boost/system/errc.hpp>

bool IsClientGone(const boost::system::error_code& error)
{
    const boost::system::error_category& system = boost::system::system_category();
    return error == boost::system::errc::not_connected
        || error == boost::system::error_code(Portable::ConnectionResetError, system)
        || error == boost::system::error_code(Portable::BrokenPipeError, system);
}
