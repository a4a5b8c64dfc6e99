#pragma once

#include <boost/system/error_code.hpp>

// Accept failures that pass: the process or the system is short of descriptors, buffers or memory
// (EMFILE, ENFILE, ENOBUFS, ENOMEM; WSAEMFILE, WSAENOBUFS on Windows), or a connection was aborted
// or reset before it could be accepted. The listener retries after them; any other failure ends it.
bool IsTemporaryAcceptError(const boost::system::error_code& error);
