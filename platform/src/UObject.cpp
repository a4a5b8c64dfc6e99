/*
 * Gives struct types their memory layout and lets objects look up properties by name. UStruct
 * places properties as they are added, each at an offset from the start of the value. UClass
 * starts that layout after the object header, so a property of an object sits at the object's own
 * address plus its offset. UObject looks names up in the type it answers for and turns a found
 * property into a pointer into itself.
 */
#include "MisuseText.hpp"

#include <StandIn/Values.hpp>
#include <Unreal/FProperty.hpp>
#include <Unreal/UObject.hpp>

#include <algorithm>
#include <limits>

namespace RC::Unreal
{
namespace
{
constexpr int64 RoundUp(int64 value, int64 alignment)
{
    // Rounds up to a multiple of alignment, which must be positive: RoundUp(13, 8) is 16, and
    // RoundUp(16, 8) stays 16.
    return (value + alignment - 1) / alignment * alignment;
}

constexpr auto ObjectAlignment = static_cast<int32>(alignof(UObject));
// Class fields begin at this rounded size, after the object's own members, so they never overlap
// them.
constexpr auto ObjectHeader = static_cast<int32>(RoundUp(static_cast<int64>(sizeof(UObject)), ObjectAlignment));
} // namespace

UObjectBase::UObjectBase(UClass* cls, UObject* outer, FName name) : ClassPrivate(cls), OuterPrivate(outer), NamePrivate(name)
{
}

UObjectBase::~UObjectBase() = default;

const UStruct* UObject::LookupScope() const
{
    // A type answers for its own properties; an ordinary object for its class's.
    if (const auto* type = dynamic_cast<const UStruct*>(this))
    {
        return type;
    }
    return GetClassPrivate();
}

FProperty* UObject::GetPropertyByName(const wchar_t* name) const
{
    const auto* scope = LookupScope();
    // Looks only at the scope's own properties; a null name or missing scope gives nullptr.
    return scope != nullptr && name != nullptr ? scope->FindOwnProperty(name) : nullptr;
}

FProperty* UObject::GetPropertyByNameInChain(const wchar_t* name) const
{
    const auto* scope = LookupScope();
    return scope != nullptr && name != nullptr ? scope->FindPropertyInChain(name) : nullptr;
}

void* UObject::GetValuePtrByPropertyName(const wchar_t* name)
{
    const auto* property = GetPropertyByName(name);
    return property != nullptr ? reinterpret_cast<uint8*>(this) + property->GetOffset_Internal() : nullptr;
}

void* UObject::GetValuePtrByPropertyNameInChain(const wchar_t* name)
{
    const auto* property = GetPropertyByNameInChain(name);
    // Returns nullptr when no property of that name is found anywhere in the chain; otherwise this
    // object's address plus the property's offset.
    return property != nullptr ? reinterpret_cast<uint8*>(this) + property->GetOffset_Internal() : nullptr;
}

UStruct::UStruct(UClass* metaClass, FName name, UStruct* super) : UStruct(metaClass, name, super, 0, 1) {}

// With a parent, layout continues from the parent's padded size and alignment, and firstOffset and
// minAlignment are ignored.
UStruct::UStruct(UClass* metaClass, FName name, UStruct* super, int32 firstOffset, int32 minAlignment)
    : UObject(metaClass, nullptr, name), SuperStruct(super),
      PropertiesSize(super != nullptr ? super->GetPropertiesSize() : firstOffset),
      MinAlignment(super != nullptr ? super->GetMinAlignment() : minAlignment)
{
}

UStruct::~UStruct() = default;

FProperty* UStruct::FindOwnProperty(std::wstring_view name) const
{
    const auto found = std::find_if(ChildProperties.begin(), ChildProperties.end(),
                                    [&](const auto& property) { return property->GetName() == name; });
    // The first match wins, so a duplicate name added later is never found.
    return found != ChildProperties.end() ? found->get() : nullptr;
}

FProperty* UStruct::FindPropertyInChain(std::wstring_view name) const
{
    // A type's own properties are searched before its parents', so a field shadows a parent's
    // field of the same name.
    for (const UStruct* type = this; type != nullptr; type = type->GetSuperStruct())
    {
        if (auto* property = type->FindOwnProperty(name))
        {
            return property;
        }
    }
    return nullptr;
}

FProperty* UStruct::AddProperty(std::unique_ptr<FProperty> property)
{
    // An alignment below 1 is treated as 1.
    const int64 alignment = std::max(property->GetMinAlignment(), 1);
    // Fields pack after the previous field's end; only the whole size is padded to the alignment.
    // Worked out in 64 bits, so that a type near the 32-bit limit is refused rather than wrapped.
    const int64 end = ChildProperties.empty() ? int64{PropertiesSize}
                                              : int64{ChildProperties.back()->GetOffset_Internal()} +
                                                    ChildProperties.back()->GetElementSize();
    // Starting from size 0: an int32 (size 4, alignment 4) goes at 0, giving size 4. A uint8 then
    // goes at 4, and the size is rounded to 8. A second uint8 goes at 5, not 8, and the size stays
    // RoundUp(6, 4) = 8.
    const int64 offset = RoundUp(end, alignment);
    const int64 minAlignment = std::max<int64>(MinAlignment, alignment);
    const int64 size = RoundUp(offset + property->GetElementSize(), minAlignment);
    if (size > std::numeric_limits<int32>::max())
    {
        // Refusal happens before any member changes, and the property is destroyed along with its
        // unique_ptr.
        throw StandIn::Misuse(StandIn::Detail::MisuseText(L"struct '", GetNamePrivate().ToString(),
                                                          L"' would outgrow 2147483647 bytes with field '",
                                                          property->GetName(), L"'"));
    }
    property->SetOffset_Internal(static_cast<int32>(offset));
    ChildProperties.push_back(std::move(property));
    MinAlignment = static_cast<int32>(minAlignment);
    PropertiesSize = static_cast<int32>(size);
    return ChildProperties.back().get();
}

// Classes start their layout at the object header, so property offsets are measured from the
// object's own address.
UClass::UClass(UClass* metaClass, FName name, UStruct* super)
    : UStruct(metaClass, name, super, ObjectHeader, ObjectAlignment)
{
}
} // namespace RC::Unreal
