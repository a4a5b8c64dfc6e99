/*
 * Delivers log text to a shared list of output devices, which starts with one that echoes to
 * stdout. send_formatted copies the list under the registry's mutex and calls each device outside
 * the lock. A device may therefore attach or detach devices while receiving. CapturingDevice keeps
 * recent lines within line and byte limits, and ScopedLogCapture attaches one for its own
 * lifetime.
 */
#include <DynamicOutput/Output.hpp>
#include <StandIn/LogCapture.hpp>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>

namespace RC
{
namespace
{
class StdoutDevice final : public Output::OutputDevice
{
public:
    void receive(int level, std::wstring_view text) override
    {
        if (!Enabled.load(std::memory_order_relaxed))
        {
            return;
        }
        // Level 2 with "hi" prints "[2] hi". A newline is added only when the text lacks one, and
        // stdout is flushed after every line.
        std::string line = fmt::format("[{}] {}", level, StandIn::WideToUtf8Lenient(text));
        if (line.empty() || line.back() != '\n')
        {
            line.push_back('\n');
        }
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
    }

    std::atomic<bool> Enabled{true};
};

struct DeviceRegistry
{
    std::mutex Mutex;
    // Declared before Devices, so it already exists when Devices is initialised with it.
    // SetStdoutEcho flips its Enabled flag instead of removing it from the list.
    std::shared_ptr<StdoutDevice> Stdout = std::make_shared<StdoutDevice>();
    std::vector<std::shared_ptr<Output::OutputDevice>> Devices{Stdout};
};

DeviceRegistry& Registry()
{
    static DeviceRegistry registry;
    return registry;
}
} // namespace

namespace Output
{
OutputDevice::~OutputDevice() = default;

namespace DefaultTargets
{
std::vector<std::shared_ptr<OutputDevice>> get_default_devices_ref()
{
    auto& registry = Registry();
    std::lock_guard lock(registry.Mutex);
    return registry.Devices;
}
} // namespace DefaultTargets

void send_formatted(int level, std::wstring_view text)
{
    for (const auto& device : DefaultTargets::get_default_devices_ref())
    {
        device->receive(level, text);
    }
}
} // namespace Output

namespace StandIn
{
CapturingDevice::CapturingDevice(std::size_t maxLines, std::size_t maxBytes) : MaxLines(maxLines), MaxBytes(maxBytes) {}

namespace
{
std::size_t TextBytes(const LogLine& line)
{
    return line.text.size() * sizeof(wchar_t);
}
} // namespace

void CapturingDevice::receive(int level, std::wstring_view text)
{
    std::lock_guard lock(Mutex);
    Received.push_back(LogLine{level, std::wstring(text)});
    HeldBytes += TextBytes(Received.back());
    // The oldest lines go first until both limits hold; with MaxLines 2, a third line drops the
    // first. A single line larger than MaxBytes empties the buffer, that line included. Bytes are
    // counted as wchar_t units times their size.
    while (!Received.empty() && (Received.size() > MaxLines || HeldBytes > MaxBytes))
    {
        HeldBytes -= TextBytes(Received.front());
        Received.pop_front();
    }
}

std::vector<LogLine> CapturingDevice::Lines() const
{
    std::lock_guard lock(Mutex);
    return {Received.begin(), Received.end()};
}

void CapturingDevice::Clear()
{
    std::lock_guard lock(Mutex);
    Received.clear();
    HeldBytes = 0;
}

void AttachDevice(std::shared_ptr<Output::OutputDevice> device)
{
    auto& registry = Registry();
    std::lock_guard lock(registry.Mutex);
    registry.Devices.push_back(std::move(device));
}

void DetachDevice(const std::shared_ptr<Output::OutputDevice>& device)
{
    auto& registry = Registry();
    std::lock_guard lock(registry.Mutex);
    // Removes every entry holding this same pointer; a device that was never attached leaves the
    // list unchanged.
    std::erase(registry.Devices, device);
}

void SetStdoutEcho(bool enabled)
{
    Registry().Stdout->Enabled.store(enabled, std::memory_order_relaxed);
}

ScopedLogCapture::ScopedLogCapture() : Device(std::make_shared<CapturingDevice>())
{
    AttachDevice(Device);
}

ScopedLogCapture::~ScopedLogCapture()
{
    DetachDevice(Device);
}

} // namespace StandIn
} // namespace RC
