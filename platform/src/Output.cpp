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
    std::shared_ptr<StdoutDevice> Stdout = std::make_shared<StdoutDevice>();
    std::vector<std::shared_ptr<Output::OutputDevice>> Devices{Stdout};
};

DeviceRegistry& Registry()
{
    static DeviceRegistry registry;
    return registry;
}

void AppendUtf8(std::string& out, char32_t codePoint)
{
    if (codePoint < 0x80)
    {
        out.push_back(static_cast<char>(codePoint));
    }
    else if (codePoint < 0x800)
    {
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
    else if (codePoint < 0x10000)
    {
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
    else
    {
        out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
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
CapturingDevice::CapturingDevice(std::size_t capacity) : Capacity(capacity) {}

void CapturingDevice::receive(int level, std::wstring_view text)
{
    std::lock_guard lock(Mutex);
    Received.push_back(LogLine{level, std::wstring(text)});
    while (Received.size() > Capacity)
    {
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

std::string WideToUtf8Lenient(std::wstring_view text)
{
    constexpr char32_t replacement = 0xFFFD;
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const auto unit = static_cast<char32_t>(text[i]) & 0xFFFF;
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size())
        {
            const auto next = static_cast<char32_t>(text[i + 1]) & 0xFFFF;
            if (next >= 0xDC00 && next <= 0xDFFF)
            {
                AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
                ++i;
                continue;
            }
        }
        AppendUtf8(out, (unit >= 0xD800 && unit <= 0xDFFF) ? replacement : unit);
    }
    return out;
}
} // namespace StandIn
} // namespace RC
