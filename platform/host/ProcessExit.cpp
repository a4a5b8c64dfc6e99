#include "ProcessExit.hpp"

#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define TESSMARK_HOST_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESSMARK_HOST_LEAK_CHECK 1
#endif
#endif

#if defined(TESSMARK_HOST_LEAK_CHECK)
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>

// This toolchain's leak checker misreads the dynamic TLS that the dlopen'd mod gives its server
// threads and crashes; without tracking __tls_get_addr it skips that TLS and checks all else.
extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
#endif

namespace Host
{
void EndProcess(int status)
{
    std::fflush(nullptr);
#if defined(TESSMARK_HOST_LEAK_CHECK)
    __lsan_do_leak_check();
#endif
    std::_Exit(status);
}
} // namespace Host
