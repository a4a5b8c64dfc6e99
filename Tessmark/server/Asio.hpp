#pragma once

// The parts of Boost.Asio the server uses. Under ThreadSanitizer, GCC 12 reports false null
// dereferences inside Asio's scheduler and executors, and warns that Asio's fences are not modelled
// (Asio's queues are guarded by mutexes, which the sanitizer does see). Both are kept out of the build.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnull-dereference"
#if __GNUC__ >= 12
#pragma GCC diagnostic ignored "-Wtsan"
#endif
#endif

#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
