#pragma once

#include <boost/system/error_code.hpp>

// Errors that only say the client went away (not connected, reset by the peer, broken pipe);
// a connection that ends with one of them is not worth a log line.
bool IsClientGone(const boost::system::error_code& error);
