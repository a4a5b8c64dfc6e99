#pragma once

#include <DynamicOutput/Output.hpp>

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Stand-in only: reading back what the loader's output received.
namespace RC::StandIn
{
struct LogLine
{
    int level;
    std::wstring text;
    bool operator==(const LogLine&) const = default;
};

// Keeps the newest lines it receives; safe for concurrent senders and readers.
class RC_API CapturingDevice : public Output::OutputDevice
{
public:
    explicit CapturingDevice(std::size_t capacity = 100000);
    void receive(int level, std::wstring_view text) override;
    std::vector<LogLine> Lines() const;
    void Clear();

private:
    mutable std::mutex Mutex;
    std::deque<LogLine> Received;
    std::size_t Capacity;
};

RC_API void AttachDevice(std::shared_ptr<Output::OutputDevice> device);
RC_API void DetachDevice(const std::shared_ptr<Output::OutputDevice>& device);
// The standard-output device is on by default; tests may silence it.
RC_API void SetStdoutEcho(bool enabled);

// Attaches a capturing device for its lifetime.
class RC_API ScopedLogCapture
{
public:
    ScopedLogCapture();
    ~ScopedLogCapture();
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;
    std::vector<LogLine> Lines() const { return Device->Lines(); }
    void Clear() { Device->Clear(); }

private:
    std::shared_ptr<CapturingDevice> Device;
};

// Converts wide text holding UTF-16 units to UTF-8, replacing what is not well formed with U+FFFD.
RC_API std::string WideToUtf8Lenient(std::wstring_view text);
} // namespace RC::StandIn
