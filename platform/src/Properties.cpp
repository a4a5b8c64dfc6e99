/*
 * Defines the property field classes and how each one exports the value at an address as text.
 * Every property class owns one function-local FFieldClass whose cast flags combine its own id
 * with its parent's. Macros stamp out the simple properties, taking size and alignment from a C++
 * type. Struct and array properties walk their fields or elements and ask each one's property for
 * its text, so nested values recurse through ExportTextItem. Most values are read with Load, which
 * copies bytes rather than dereferencing.
 */
#include "CoreStructs.hpp"
#include "RawMemory.hpp"

#include <Unreal/FProperty.hpp>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include <string>

namespace RC::Unreal
{
namespace
{
using ::RC::Detail::Load;

template <typename T>
std::wstring Decimal(const void* address)
{
    // Formats the integer in decimal, so a uint8 of 7 gives "7", not a character.
    return fmt::format(L"{}", Load<T>(address));
}

std::wstring_view StringText(const FString& text)
{
    // A null character array yields an empty view; otherwise the length comes from Len, not from a
    // terminating NUL.
    return text.GetCharArray() != nullptr
               ? std::wstring_view(text.GetCharArray(), static_cast<std::size_t>(text.Len()))
               : std::wstring_view();
}

std::wstring Fixed(double value)
{
    // Always six digits after the point: 1.5 gives "1.500000".
    return fmt::format(L"{:f}", value);
}

// The text one property exports for the value at address.
std::wstring TextOf(const FProperty& property, const void* address, UObject* parent)
{
    FString text;
    property.ExportTextItem(text, address, nullptr, parent, 0, nullptr);
    return std::wstring(StringText(text));
}

std::wstring GuidText(const void* address)
{
    const auto guid = Load<FGuid>(address);
    // Each of the four parts is padded to eight uppercase hex digits with no separators. A = 0x1A
    // with the rest zero gives "0000001A" followed by 24 zeros.
    return fmt::format(L"{:08X}{:08X}{:08X}{:08X}", guid.A, guid.B, guid.C, guid.D);
}

std::wstring StructText(const UScriptStruct& type, const void* address, UObject* parent)
{
    if (StandIn::Detail::CoreStructOf(&type) == StandIn::Detail::CoreStruct::Guid)
    {
        return GuidText(address);
    }
    std::wstring text = L"(";
    const auto* base = static_cast<const uint8*>(address);
    for (const auto& field : type.GetChildProperties())
    {
        // Only the first field leaves the text at exactly "(", so every later field gets a leading
        // comma. A struct without fields gives "()", and Money with BaseValue 500 gives
        // "(BaseValue=500)".
        if (text.size() > 1)
        {
            text += L',';
        }
        text += field->GetName() + L'=' + TextOf(*field, base + field->GetOffset_Internal(), parent);
    }
    return text + L')';
}

std::wstring ArrayText(const FProperty& inner, const void* address, UObject* parent)
{
    // Only the header (data pointer and count) is copied, read as a byte array whatever the
    // element type. Elements are then addressed by the inner property's element size.
    const auto array = Load<TArray<uint8>>(address);
    std::wstring text = L"(";
    for (int32 i = 0; i < array.ArrayNum; ++i)
    {
        if (i > 0)
        {
            text += L',';
        }
        // Element i starts at Data plus i times the element size, so three int32 values sit at 0,
        // 4 and 8 and export as, say, "(1,2,3)". A count of zero or less gives "()".
        const auto* element = array.Data + static_cast<std::ptrdiff_t>(i) * inner.GetElementSize();
        text += TextOf(inner, element + inner.GetOffset_Internal(), parent);
    }
    return text + L')';
}
} // namespace

// Flags accumulate down the chain: FIntProperty's flags hold its own id, FNumericProperty's and
// FProperty's.
FFieldClass::FFieldClass(const wchar_t* name, uint64 id, const FFieldClass* super)
    : Name(name), Id(id), CastFlags(id | (super != nullptr ? super->GetCastFlags() : CASTCLASS_None)), SuperClass(super)
{
}

FField::~FField() = default;

const FFieldClass& FProperty::StaticClass()
{
    static const FFieldClass fieldClass(L"Property", CASTCLASS_FProperty, nullptr);
    return fieldClass;
}

FProperty::FProperty(const FFieldClass& fieldClass, std::wstring_view name, int32 elementSize, int32 alignment)
    : FField(fieldClass), Name(name), ElementSize(elementSize), Alignment(alignment)
{
}

FProperty::~FProperty() = default;

// A property class's name is its type's without the leading F; Super is the class above it.
#define RC_STANDIN_WIDE(text) L##text
// The parent's StaticClass is called while the child's is built, so parents exist first. The name
// points one character into the widened literal of the class name, which has static storage.
#define RC_STANDIN_DEFINE_FIELD_CLASS(ClassName, Super)                                                            \
    const FFieldClass& ClassName::StaticClass()                                                                    \
    {                                                                                                              \
        static const FFieldClass fieldClass(&RC_STANDIN_WIDE(#ClassName)[1], CASTCLASS_##ClassName,                \
                                            &Super::StaticClass());                                                \
        return fieldClass;                                                                                         \
    }

// Simple properties below ignore the default value, flags and scope when exporting. A bool exports
// "True" for any nonzero byte. An object exports "None" when null and its name otherwise.
RC_STANDIN_DEFINE_FIELD_CLASS(FNumericProperty, FProperty)
RC_STANDIN_DEFINE_FIELD_CLASS(FEnumProperty, FProperty)
RC_STANDIN_DEFINE_FIELD_CLASS(FStructProperty, FProperty)
RC_STANDIN_DEFINE_FIELD_CLASS(FArrayProperty, FProperty)

#define RC_STANDIN_DEFINE_SIMPLE_PROPERTY(ClassName, Base, Type, TextExpression)                                    \
    RC_STANDIN_DEFINE_FIELD_CLASS(ClassName, Base)                                                                 \
    ClassName::ClassName(std::wstring_view name)                                                                   \
        : Base(StaticClass(), name, static_cast<int32>(sizeof(Type)), static_cast<int32>(alignof(Type)))           \
    {                                                                                                              \
    }                                                                                                              \
    void ClassName::ExportTextItem(FString& valueText, const void* propertyValue, const void*, UObject*, int32,    \
                                   UObject*) const                                                                 \
    {                                                                                                              \
        valueText.Assign(TextExpression);                                                                          \
    }

RC_STANDIN_DEFINE_SIMPLE_PROPERTY(FBoolProperty, FProperty, uint8, Load<uint8>(propertyValue) != 0 ? L"True" : L"False")
RC_STANDIN_DEFINE_SIMPLE_PROPERTY(FByteProperty, FNumericProperty, uint8, Decimal<uint8>(propertyValue))
RC_STANDIN_DEFINE_SIMPLE_PROPERTY(FIntProperty, FNumericProperty, int32, Decimal<int32>(propertyValue))
RC_STANDIN_DEFINE_SIMPLE_PROPERTY(FInt64Property, FNumericProperty, int64, Decimal<int64>(propertyValue))
RC_STANDIN_DEFINE_SIMPLE_PROPERTY(FUInt32Property, FNumericProperty, uint32, Decimal<uint32>(propertyValue))
RC_STANDIN_DEFINE_SIMPLE_PROPERTY(FUInt64Property, FNumericProperty, uint64, Decimal<uint64>(propertyValue))
RC_STANDIN_DEFINE_SIMPLE_PROPERTY(FFloatProperty, FNumericProperty, float,
                                  Fixed(static_cast<double>(Load<float>(propertyValue))))
RC_STANDIN_DEFINE_SIMPLE_PROPERTY(FDoubleProperty, FNumericProperty, double, Fixed(Load<double>(propertyValue)))
RC_STANDIN_DEFINE_SIMPLE_PROPERTY(FNameProperty, FProperty, FName, Load<FName>(propertyValue).ToString())
RC_STANDIN_DEFINE_SIMPLE_PROPERTY(FStrProperty, FProperty, FString,
                                  StringText(*static_cast<const FString*>(propertyValue)))
RC_STANDIN_DEFINE_SIMPLE_PROPERTY(FObjectProperty, FProperty, UObject*,
                                  Load<UObject*>(propertyValue) != nullptr
                                      ? Load<UObject*>(propertyValue)->GetNamePrivate().ToString()
                                      : std::wstring(L"None"))
#undef RC_STANDIN_DEFINE_SIMPLE_PROPERTY
#undef RC_STANDIN_DEFINE_FIELD_CLASS
#undef RC_STANDIN_WIDE

FEnumProperty::FEnumProperty(std::wstring_view name, std::unique_ptr<FNumericProperty> underlying)
    : FProperty(StaticClass(), name, underlying->GetElementSize(), underlying->GetMinAlignment()),
      UnderlyingProp(std::move(underlying))
{
    // Offset 0 makes the underlying property read at the enum's own address, which ExportTextItem
    // passes straight through.
    UnderlyingProp->SetOffset_Internal(0);
}

FEnumProperty::~FEnumProperty() = default;

void FEnumProperty::ExportTextItem(FString& valueText, const void* propertyValue, const void* defaultValue,
                                   UObject* parent, int32 portFlags, UObject* exportRootScope) const
{
    UnderlyingProp->ExportTextItem(valueText, propertyValue, defaultValue, parent, portFlags, exportRootScope);
}

// A missing struct type gives size 0 and alignment 1, and export then yields empty text.
FStructProperty::FStructProperty(std::wstring_view name, UScriptStruct* structType)
    : FProperty(StaticClass(), name, structType != nullptr ? structType->GetPropertiesSize() : 0,
                structType != nullptr ? structType->GetMinAlignment() : 1)
{
    Struct = structType;
}

void FStructProperty::ExportTextItem(FString& valueText, const void* propertyValue, const void*, UObject* parent, int32,
                                     UObject*) const
{
    // A property whose type is gone has nothing to say about the bytes.
    valueText.Assign(Struct.Get() != nullptr ? StructText(*Struct.Get(), propertyValue, parent) : std::wstring());
}

FArrayProperty::FArrayProperty(std::wstring_view name, std::unique_ptr<FProperty> inner)
    : FProperty(StaticClass(), name, static_cast<int32>(sizeof(TArray<uint8>)), static_cast<int32>(alignof(TArray<uint8>))),
      OwnedInner(std::move(inner)), Inner(OwnedInner.get())
{
    if (Inner != nullptr)
    {
        // Offset 0 makes ArrayText's element address plus the inner offset land on the element's
        // start. The array's own size and alignment are those of the header alone.
        Inner->SetOffset_Internal(0);
    }
}

FArrayProperty::~FArrayProperty() = default;

void FArrayProperty::ExportTextItem(FString& valueText, const void* propertyValue, const void*, UObject* parent, int32,
                                    UObject*) const
{
    // With no inner property, the exported text is empty.
    valueText.Assign(Inner != nullptr ? ArrayText(*Inner, propertyValue, parent) : std::wstring());
}
} // namespace RC::Unreal
