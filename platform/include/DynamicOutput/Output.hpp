#pragma once

#include <PlatformApi.hpp>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace RC
{
namespace LogLevel
{
// The loader's numbering of log levels.
enum LogLevel : int
{
    Default = 0,
    Normal = 1,
    Verbose = 2,
    Warning = 3,
    Error = 4,
};
} // namespace LogLevel

namespace Output
{
class RC_API OutputDevice
{
public:
    OutputDevice() = default;
    OutputDevice(const OutputDevice&) = delete;
    OutputDevice& operator=(const OutputDevice&) = delete;
    virtual ~OutputDevice();
    // Called for every line, possibly from several threads at once.
    virtual void receive(int level, std::wstring_view text) = 0;
};

namespace DefaultTargets
{
// Snapshot of the devices every send reaches (the stdout device and any attached one).
RC_API std::vector<std::shared_ptr<OutputDevice>> get_default_devices_ref();
} // namespace DefaultTargets

// Hands an already formatted line to every default device.
RC_API void send_formatted(int level, std::wstring_view text);

// Formats a wide "{}" format string with wide-text or integer arguments and sends it.
// A text without arguments goes out unchanged.
template <int Level = LogLevel::Default, typename... Args>
void send(std::wstring_view format, const Args&... args)
{
    if constexpr (sizeof...(Args) == 0)
    {
        send_formatted(Level, format);
    }
    else
    {
        send_formatted(Level, fmt::vformat(fmt::wstring_view(format.data(), format.size()), fmt::make_wformat_args(args...)));
    }
}
} // namespace Output
} // namespace RC
