#pragma once

#include <Unreal/CoreTypes.hpp>
#include <Unreal/UObject.hpp>

#include <cstring>

// Reads engine memory the way the mod does: raw bytes at an offset from a base address.
template <typename T>
T RawAt(const void* base, RC::Unreal::int32 offset)
{
    T value;
    std::memcpy(&value, static_cast<const RC::Unreal::uint8*>(base) + offset, sizeof(T));
    return value;
}

// Sets the engine version for one test and puts the previous one back.
class ScopedEngineVersion
{
public:
    ScopedEngineVersion(int major, int minor)
        : OldMajor(RC::Unreal::Version::Major), OldMinor(RC::Unreal::Version::Minor)
    {
        RC::Unreal::Version::Major = major;
        RC::Unreal::Version::Minor = minor;
    }
    ~ScopedEngineVersion()
    {
        RC::Unreal::Version::Major = OldMajor;
        RC::Unreal::Version::Minor = OldMinor;
    }
    ScopedEngineVersion(const ScopedEngineVersion&) = delete;
    ScopedEngineVersion& operator=(const ScopedEngineVersion&) = delete;

private:
    int OldMajor;
    int OldMinor;
};
