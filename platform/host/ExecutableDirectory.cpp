/*
 * Finds the folder of the running program. On Windows it asks for the module path in a buffer that
 * doubles until the name fits; elsewhere it reads the /proc/self/exe link.
 */
#include "ExecutableDirectory.hpp"

#if defined(_WIN32)
#include <windows.h>

#include <vector>
#endif

namespace Host
{
std::filesystem::path ExecutableDirectory()
{
#if defined(_WIN32)
    std::vector<wchar_t> buffer(MAX_PATH);
    while (GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size())) >= buffer.size())
    {
        buffer.resize(buffer.size() * 2);
    }
    return std::filesystem::path(buffer.data()).parent_path();
#else
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
#endif
}
} // namespace Host
