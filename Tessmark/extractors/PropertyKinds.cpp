#include <extractors/GameValueReaders.hpp>
#include <extractors/PropertyKinds.hpp>

#include <mod/PlayerGuid.hpp>

#include <cstdint>

using namespace RC::Unreal;

namespace
{
// The engine's vector struct is known by its name, which game types cannot take; its size
// tells the layout it was defined with.
bool IsEngineVector(const FProperty& property)
{
    static const FName vectorName(L"Vector");
    const UScriptStruct* type = StructTypeOf(property);
    return type != nullptr && type->GetNamePrivate() == vectorName &&
           static_cast<std::size_t>(property.GetElementSize()) == EngineVectorSize();
}

// The number an enum property holds (null when it has none); any other property itself.
const FProperty* NumberOf(const FProperty& property)
{
    const auto* enumProperty = CastField<FEnumProperty>(&property);
    return enumProperty != nullptr ? enumProperty->GetUnderlyingProperty() : &property;
}

// A number of NumberProperty's class, as such or as an enum property over one.
template <typename NumberProperty>
bool HoldsNumber(const FProperty& property)
{
    const FProperty* number = NumberOf(property);
    return number != nullptr && number->IsA<NumberProperty>();
}

// An enum property over a one-byte number, signed or not.
bool IsOneByteEnumeration(const FProperty& property)
{
    const FProperty* number = NumberOf(property);
    return property.IsA<FEnumProperty>() && number != nullptr && number->IsA<FNumericProperty>() &&
           number->GetElementSize() == 1;
}

bool IsPlainValue(const FProperty& property)
{
    return property.IsA<FNumericProperty>() || property.IsA<FBoolProperty>() || property.IsA<FEnumProperty>() ||
           property.IsA<FNameProperty>();
}

// Whether the bytes [begin, end) of a value of type hold only numbers, booleans, enumerations and
// names, so that reading them cannot hand out an address. Any other member there (an object, a
// string, an array, a kind this test does not know) may hold one.
bool HoldsNoPointer(const UStruct& type, std::int64_t begin, std::int64_t end)
{
    for (const UStruct* level = &type; level != nullptr; level = level->GetSuperStruct())
    {
        for (const FProperty* member : level->ForEachProperty())
        {
            const std::int64_t offset = member->GetOffset_Internal();
            if (offset >= end || offset + member->GetElementSize() <= begin || IsPlainValue(*member))
            {
                continue;
            }
            const UScriptStruct* memberType = StructTypeOf(*member);
            if (memberType == nullptr || !HoldsNoPointer(*memberType, begin - offset, end - offset))
            {
                return false;
            }
        }
    }
    return true;
}

constexpr std::int64_t AmountSize = sizeof(std::int64_t);

bool IsAmountStruct(const FProperty& property)
{
    const UScriptStruct* type = StructTypeOf(property);
    return type != nullptr && property.GetElementSize() >= AmountSize && HoldsNoPointer(*type, 0, AmountSize);
}

// A struct array's element property is a struct, or missing: each read has its own path for that.
bool HoldsStructs(const FProperty& property)
{
    const FProperty* inner = ArrayInnerOf(property);
    return property.IsA<FArrayProperty>() && (inner == nullptr || HasKind(inner, PropertyKind::Struct));
}
} // namespace

bool HasKind(const FProperty* property, PropertyKind kind)
{
    if (property == nullptr)
    {
        return false;
    }
    switch (kind)
    {
    case PropertyKind::Bool:
        return property->IsA<FBoolProperty>();
    case PropertyKind::Byte:
        return property->IsA<FByteProperty>() || IsOneByteEnumeration(*property);
    case PropertyKind::Int32:
        return HoldsNumber<FIntProperty>(*property);
    case PropertyKind::Int64:
        return HoldsNumber<FInt64Property>(*property);
    case PropertyKind::Amount:
        return HoldsNumber<FInt64Property>(*property) || HoldsNumber<FUInt64Property>(*property) ||
               IsAmountStruct(*property);
    case PropertyKind::Float:
        return property->IsA<FFloatProperty>();
    case PropertyKind::Name:
        return property->IsA<FNameProperty>();
    case PropertyKind::String:
        return property->IsA<FStrProperty>();
    case PropertyKind::Object:
        return property->IsA<FObjectProperty>();
    case PropertyKind::Struct:
        return property->IsA<FStructProperty>();
    case PropertyKind::Guid:
        return IsGuidProperty(property);
    case PropertyKind::Vector:
        return IsEngineVector(*property);
    case PropertyKind::ObjectArray:
        return property->IsA<FArrayProperty>() && HasKind(ArrayInnerOf(*property), PropertyKind::Object);
    case PropertyKind::StructArray:
        return HoldsStructs(*property);
    }
    return false;
}

const FProperty* FindPropertyOfKind(const UObject& owner, const wchar_t* name, PropertyKind kind)
{
    const FProperty* property = owner.GetPropertyByNameInChain(name);
    return HasKind(property, kind) ? property : nullptr;
}

const uint8* FieldValueOfKind(const UObject& object, const wchar_t* name, PropertyKind kind)
{
    const FProperty* property = FindPropertyOfKind(object, name, kind);
    return property != nullptr ? ValueAddress(&object, *property) : nullptr;
}
