#include <extractors/GameValueReaders.hpp>
#include <extractors/PropertyKinds.hpp>

#include <mod/PlayerGuid.hpp>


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

bool IsMoneyStruct(const FProperty& property)
{
    const UScriptStruct* type = StructTypeOf(property);
    return type != nullptr && CastField<FInt64Property>(type->GetPropertyByNameInChain(L"BaseValue")) != nullptr;
}
} // namespace

// An element property of the expected kind; an array without one keeps its own missing-element path.
bool HoldsElements(const FProperty& property, PropertyKind element)
{
    const FProperty* inner = ArrayInnerOf(property);
    return property.IsA<FArrayProperty>() && (inner == nullptr || HasKind(inner, element));
}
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
        return property->IsA<FByteProperty>();
    case PropertyKind::Int32:
        return property->IsA<FIntProperty>();
    case PropertyKind::Int64:
        return property->IsA<FInt64Property>();
    case PropertyKind::Amount:
        return property->IsA<FInt64Property>() || IsMoneyStruct(*property);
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
        return HoldsElements(*property, PropertyKind::Object);
    case PropertyKind::StructArray:
        return HoldsElements(*property, PropertyKind::Struct);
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
