// MakeLocationObject on any 24 bytes under engine versions on both sides of 5.0: no undefined
// behaviour, and every component within half a unit of the value read, or -2147483648 when that
// value is not a number or lies outside the signed 32-bit range.
#include "FuzzCheck.hpp"

#include <extractors/GameValueReaders.hpp>

#include <Unreal/CoreTypes.hpp>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>

namespace
{
struct EngineVersion
{
    int major;
    int minor;
    bool floats; // components are 32-bit floats
};
constexpr std::array<EngineVersion, 4> Versions{{{4, 27, true}, {5, -1, true}, {5, 0, false}, {6, 3, false}}};
constexpr std::size_t VectorSize = 24;

double Component(const std::uint8_t* vector, std::size_t index, bool floats)
{
    if (floats)
    {
        float value = 0;
        std::memcpy(&value, vector + index * sizeof value, sizeof value);
        return static_cast<double>(value);
    }
    double value = 0;
    std::memcpy(&value, vector + index * sizeof value, sizeof value);
    return value;
}

void CheckComponent(const boost::json::value& stored, double read)
{
    Require(stored.is_int64(), "a component is a JSON integer");
    const std::int64_t value = stored.as_int64();
    const auto check = [&](bool holds, std::string_view what) {
        if (!holds)
        {
            std::fprintf(stderr, "component read %.17g, stored %lld\n", read, static_cast<long long>(value));
            PropertyBroken(what);
        }
    };
    constexpr auto lowest = static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min());
    constexpr auto highest = static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max());
    check(value >= lowest && value <= highest, "a component fits in 32 bits");
    if (std::isnan(read) || std::fabs(read) >= 2147483648.5)
    {
        check(value == lowest, "not a number or out of range gives -2147483648");
        return;
    }
    if (read > 2147483647.0 || read < -2147483648.0)
    {
        return; // rounds to a neighbour of the range's end: either answer is in range
    }
    const double error = static_cast<double>(value) - read;
    check(std::fabs(error) <= 0.5, "a component is the nearest whole number");
    check(std::fabs(error) < 0.5 || std::fabs(static_cast<double>(value)) > std::fabs(read),
          "halves round away from zero");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 + VectorSize)
    {
        return -1;
    }
    const EngineVersion& version = Versions[data[0] % Versions.size()];
    RC::Unreal::Version::Major = version.major;
    RC::Unreal::Version::Minor = version.minor;
    // Deliberately one byte past an aligned start: engine vectors are read wherever they lie.
    const std::uint8_t* vector = data + 1;

    const boost::json::object location = MakeLocationObject(vector, {});
    Require(location.size() == 3, "X, Y and Z only");
    const std::array<const char*, 3> keys{"X", "Y", "Z"};
    std::size_t index = 0;
    for (const auto& member : location)
    {
        Require(member.key() == keys[index], "members X, Y, Z in this order");
        CheckComponent(member.value(), Component(vector, index, version.floats));
        ++index;
    }
    return 0;
}
