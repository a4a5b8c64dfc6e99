/*
 * Reads the configured port and narrows it to the port the listener binds.
 */
#include <server/PortSetting.hpp>

#include <server/NumberText.hpp>

std::int32_t PortFromSetting(const char* value)
{
    return value == nullptr ? DefaultPort : ReadWindowsAtoi(value);
}

unsigned short ListenPortFor(std::int32_t port)
{
    // Keeps the low 16 bits: 70000 binds 4464, and -1 binds 65535.
    return static_cast<unsigned short>(port);
}
