#pragma once

#include <DynamicOutput/Output.hpp>
#include <StandIn/Utf8Text.hpp>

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

// Keeps the newest lines it receives, at most maxLines of them holding at most maxBytes of text
// (a line's text counts its characters at sizeof(wchar_t) each); the oldest go first, and a
// line larger than maxBytes on its own is not kept. Safe for concurrent senders and readers.
class RC_API CapturingDevice : public Output::OutputDevice
{
public:
    static constexpr std::size_t DefaultMaxLines = 100000;
    static constexpr std::size_t DefaultMaxBytes = std::size_t{64} << 20;

    explicit CapturingDevice(std::size_t maxLines = DefaultMaxLines, std::size_t maxBytes = DefaultMaxBytes);
    void receive(int level, std::wstring_view text) override;
    std::vector<LogLine> Lines() const;
    void Clear();

private:
    mutable std::mutex Mutex;
    std::deque<LogLine> Received;
    std::size_t HeldBytes{0};
    std::size_t MaxLines;
    std::size_t MaxBytes;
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
} // namespace RC::StandIn
