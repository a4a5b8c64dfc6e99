#pragma once

#include <Unreal/CoreTypes.hpp>

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace RC::Unreal
{
class UObject;
}

// Stand-in only: engine values as plain data, for building worlds and reading them back.
namespace RC::StandIn
{
// Raised for misuse of the builder: an unknown kind, type, field or path, a value of the wrong form.
class RC_API Misuse : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct Vector3
{
    double X{0}, Y{0}, Z{0};
    bool operator==(const Vector3&) const = default;
};

// A string whose character pointer is null (an unset FString).
struct NullText
{
    bool operator==(const NullText&) const = default;
};

struct Value;
using StructValue = std::vector<std::pair<std::wstring, Value>>; // fields by name
using ArrayValue = std::vector<Value>;

// bool: true/false, or an int64 0..255 taken as the raw byte. Numbers: int64 or double.
// name/string: wide text of UTF-16 units (any units, also ill-formed ones); NullText for an
// unset string. guid: FGuid. vector: Vector3. object: UObject* (null allowed).
struct Value
{
    using Variant = std::variant<std::monostate, bool, Unreal::int64, double, std::wstring, NullText, Unreal::FGuid,
                                 Vector3, Unreal::UObject*, StructValue, ArrayValue>;
    Variant data;

    Value() = default;
    template <typename T>
        requires std::is_constructible_v<Variant, T&&> && (!std::is_same_v<std::decay_t<T>, Value>)
    Value(T&& value) : data(std::forward<T>(value))
    {
    }
    Value(int value) : data(Unreal::int64{value}) {}
    Value(float value) : data(static_cast<double>(value)) {}
    Value(const wchar_t* text) : data(std::wstring(text)) {}
};
} // namespace RC::StandIn
