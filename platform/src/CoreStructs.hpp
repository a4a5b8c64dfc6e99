#pragma once

#include <Unreal/UObject.hpp>

// The engine's built-in struct types, which the stand-in reads and exports in their own forms.
namespace RC::StandIn::Detail
{
inline constexpr std::wstring_view GuidStructName = L"Guid";
inline constexpr std::wstring_view VectorStructName = L"Vector";

enum class CoreStruct
{
    None,
    Guid,
    Vector,
};

// Users cannot define types under these names, so the name identifies the type.
inline CoreStruct CoreStructOf(const Unreal::UStruct* type)
{
    if (type == nullptr)
    {
        return CoreStruct::None;
    }
    const auto name = type->GetNamePrivate().ToString();
    if (name == GuidStructName)
    {
        return CoreStruct::Guid;
    }
    return name == VectorStructName ? CoreStruct::Vector : CoreStruct::None;
}
} // namespace RC::StandIn::Detail
