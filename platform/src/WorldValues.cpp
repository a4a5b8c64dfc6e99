/*
 * Moves values between the Value variant and the raw memory of properties. KindOf maps each
 * property to a FieldKind: enums by their underlying number, structs split into Guid, Vector or
 * plain Struct by their core type. WriteValue first releases the old contents, then checks the
 * form and range of the new value and stores it, recursing into struct fields and array elements.
 * ReadValue performs the reverse. ReleaseValue frees strings and array storage and zeroes the
 * field. Set, Get and ArrayInfo locate a field through FieldOf and pass to these helpers.
 */
#include "CoreStructs.hpp"
#include "MisuseText.hpp"
#include "RawMemory.hpp"

#include <StandIn/World.hpp>

#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace RC::StandIn
{
namespace
{
using namespace Unreal;
using ArrayHeader = TArray<uint8>;

template <typename PropertyType>
bool Is(const FProperty& property)
{
    return dynamic_cast<const PropertyType*>(&property) != nullptr;
}

// The kinds that one property class stands for; structs are told apart by their type.
FieldKind ClassKindOf(const FProperty& property)
{
    using Test = bool (*)(const FProperty&);
    static constexpr std::pair<Test, FieldKind> kinds[] = {
        {Is<FBoolProperty>, FieldKind::Bool},     {Is<FByteProperty>, FieldKind::UInt8},
        {Is<FIntProperty>, FieldKind::Int32},     {Is<FInt64Property>, FieldKind::Int64},
        {Is<FUInt32Property>, FieldKind::UInt32}, {Is<FUInt64Property>, FieldKind::UInt64},
        {Is<FFloatProperty>, FieldKind::Float},
        {Is<FDoubleProperty>, FieldKind::Double}, {Is<FNameProperty>, FieldKind::Name},
        {Is<FStrProperty>, FieldKind::String},    {Is<FObjectProperty>, FieldKind::Object},
        {Is<FStructProperty>, FieldKind::Struct}, {Is<FArrayProperty>, FieldKind::Array},
    };
    // The first test that matches decides the kind.
    for (const auto& [test, kind] : kinds)
    {
        if (test(property))
        {
            return kind;
        }
    }
    return FieldKind::Other;
}

// What a misuse message calls each form of Value, in the variant's order.
constexpr const wchar_t* FormNames[] = {L"nothing", L"a bool",   L"an integer", L"a double",  L"text",  L"null text",
                                        L"a guid",  L"a vector", L"an object",  L"a struct value", L"an array value"};
// Keeps the message table in step with the variant's alternatives.
static_assert(std::size(FormNames) == std::variant_size_v<Value::Variant>);

using ::RC::Detail::Load;
using ::RC::Detail::Store;

[[noreturn]] void WrongForm(const FProperty& property, const Value& value, std::wstring_view expected)
{
    throw Misuse(Detail::MisuseText(L"field '", property.GetName(), L"' takes ", expected, L", not ",
                                    FormNames[value.data.index()]));
}

[[noreturn]] void OutOfRange(const FProperty& property, std::wstring_view shown)
{
    throw Misuse(Detail::MisuseText(L"value ", shown, L" is out of range for field '", property.GetName(), L"'"));
}

template <typename T>
const T& FormOf(const FProperty& property, const Value& value, std::wstring_view expected)
{
    if (const auto* form = std::get_if<T>(&value.data))
    {
        return *form;
    }
    // WrongForm is [[noreturn]], so no value needs returning after it.
    WrongForm(property, value, expected);
}

template <typename T>
T IntegerOf(const FProperty& property, const Value& value)
{
    int64 whole = 0;
    if (const auto* integer = std::get_if<int64>(&value.data))
    {
        whole = *integer;
    }
    else if (const auto* real = std::get_if<double>(&value.data))
    {
        constexpr double limit = 9223372036854775808.0; // 2^63
        // NaN fails this test, because trunc(NaN) != NaN, so it is reported as not whole. Infinity
        // passes here but fails the range test below.
        if (std::trunc(*real) != *real)
        {
            throw Misuse(Detail::MisuseText(L"value ", std::to_wstring(*real), L" for field '", property.GetName(),
                                            L"' is not a whole number"));
        }
        // 2^63 itself is excluded, since it is one past the int64 maximum, while -2^63 is allowed.
        if (!(*real >= -limit && *real < limit))
        {
            OutOfRange(property, std::to_wstring(*real));
        }
        whole = static_cast<int64>(*real);
    }
    else
    {
        WrongForm(property, value, L"a number");
    }
    // Example: 300 for a uint8 field, or -1 for a uint64 field, is out of range.
    if (!std::in_range<T>(whole))
    {
        OutOfRange(property, std::to_wstring(whole));
    }
    return static_cast<T>(whole);
}

template <typename T>
T RealOf(const FProperty& property, const Value& value)
{
    if (const auto* integer = std::get_if<int64>(&value.data))
    {
        // Integers are converted without a check.
        return static_cast<T>(*integer);
    }
    const auto real = FormOf<double>(property, value, L"a number");
    // Only finite values beyond the type's maximum are refused, e.g. 1e39 for a float. Infinities
    // and NaN are stored as they are.
    if (std::isfinite(real) && std::fabs(real) > static_cast<double>(std::numeric_limits<T>::max()))
    {
        OutOfRange(property, std::to_wstring(real));
    }
    return static_cast<T>(real);
}

uint8 BoolByteOf(const FProperty& property, const Value& value)
{
    if (const auto* flag = std::get_if<bool>(&value.data))
    {
        return *flag ? 1 : 0;
    }
    if (std::holds_alternative<int64>(value.data))
    {
        // An integer is accepted as a raw byte from 0 to 255, which lets any stored byte be
        // written back.
        return IntegerOf<uint8>(property, value);
    }
    WrongForm(property, value, L"true, false or a raw byte");
}

std::wstring_view TextOf(const FProperty& property, const Value& value)
{
    return FormOf<std::wstring>(property, value, L"text");
}

// Guids and vectors are written and read as the struct values of their core types.
StructValue AsStructValue(Detail::CoreStruct core, const FProperty& property, const Value& value)
{
    if (core == Detail::CoreStruct::Guid)
    {
        const auto& guid = FormOf<FGuid>(property, value, L"a guid");
        // The words are widened to int64 so that they pass through IntegerOf<uint32> when the
        // guid's fields are written.
        return {{L"A", int64{guid.A}}, {L"B", int64{guid.B}}, {L"C", int64{guid.C}}, {L"D", int64{guid.D}}};
    }
    if (core == Detail::CoreStruct::Vector)
    {
        const auto& vector = FormOf<Vector3>(property, value, L"a vector");
        return {{L"X", vector.X}, {L"Y", vector.Y}, {L"Z", vector.Z}};
    }
    return FormOf<StructValue>(property, value, L"a struct value");
}

template <typename T>
T FieldAs(const StructValue& fields, std::size_t index)
{
    // Depends on the field order the core structs are built with (A–D, X–Z) and on ReadValue
    // giving int64 for uint32 and double for float and double. std::get throws if a form differs.
    return std::get<T>(fields.at(index).second.data);
}

Value FromStructValue(Detail::CoreStruct core, StructValue fields)
{
    if (core == Detail::CoreStruct::Guid)
    {
        return FGuid{static_cast<uint32>(FieldAs<int64>(fields, 0)), static_cast<uint32>(FieldAs<int64>(fields, 1)),
                     static_cast<uint32>(FieldAs<int64>(fields, 2)), static_cast<uint32>(FieldAs<int64>(fields, 3))};
    }
    if (core == Detail::CoreStruct::Vector)
    {
        return Vector3{FieldAs<double>(fields, 0), FieldAs<double>(fields, 1), FieldAs<double>(fields, 2)};
    }
    return fields;
}

uint8* ElementAt(const ArrayHeader& array, const FProperty& inner, int32 index)
{
    // Example: index 3 with an element size of 12 lands 36 bytes in, plus the inner property's
    // offset.
    return array.Data + static_cast<std::ptrdiff_t>(index) * inner.GetElementSize() + inner.GetOffset_Internal();
}

// Zeroed storage for count elements of inner, of the array field array. Like a type, an array's
// storage stays within the engine's signed 32-bit sizes, so that no count asks for more.
uint8* ZeroedStorage(const FProperty& array, const FProperty& inner, std::size_t count)
{
    const auto stride = static_cast<std::size_t>(inner.GetElementSize());
    constexpr auto largest = static_cast<std::size_t>(std::numeric_limits<int32>::max());
    // Example: with a stride of 16, any count above 134217727 is refused.
    if (stride != 0 && count > largest / stride)
    {
        throw Misuse(Detail::MisuseText(L"array field '", array.GetName(),
                                        L"' would need more than 2147483647 bytes for ", std::to_wstring(count),
                                        L" elements"));
    }
    const std::size_t bytes = count * stride;
    auto* storage = static_cast<uint8*>(FMemory::Malloc(bytes));
    // A null result from FMemory::Malloc becomes std::bad_alloc.
    if (storage == nullptr)
    {
        throw std::bad_alloc();
    }
    std::memset(storage, 0, bytes);
    return storage;
}
} // namespace

FieldKind World::KindOf(const FProperty& property) const
{
    if (const auto* enumProperty = dynamic_cast<const FEnumProperty*>(&property))
    {
        // An enum reads and writes as its underlying number.
        return ClassKindOf(*enumProperty->GetUnderlyingProperty());
    }
    const FieldKind kind = ClassKindOf(property);
    if (kind != FieldKind::Struct)
    {
        return kind;
    }
    // The cast holds because ClassKindOf returned Struct only when the FStructProperty test
    // passed.
    switch (Detail::CoreStructOf(DefinedStruct(static_cast<const FStructProperty&>(property))))
    {
    case Detail::CoreStruct::Guid: return FieldKind::Guid;
    case Detail::CoreStruct::Vector: return FieldKind::Vector;
    case Detail::CoreStruct::None: break;
    }
    return FieldKind::Struct;
}

const UScriptStruct* World::DefinedStruct(const FStructProperty& property) const
{
    const auto found = StructOfField.find(&property);
    // Falls back to the property's own struct for fields that were never committed, such as those
    // of the core structs.
    return found != StructOfField.end() ? found->second : property.GetStruct().Get();
}

const FProperty* World::DefinedInner(const FArrayProperty& property) const
{
    const auto found = InnerOfArray.find(&property);
    return found != InnerOfArray.end() ? found->second : property.GetInner();
}

void World::WriteValue(const FProperty& property, void* address, const Value& value)
{
    // Releasing first frees any old string or array storage and leaves the field zeroed. If the
    // new value is then refused, the field stays empty.
    ReleaseValue(property, address);
    switch (KindOf(property))
    {
    case FieldKind::Bool: Store(address, BoolByteOf(property, value)); break;
    case FieldKind::UInt8: Store(address, IntegerOf<uint8>(property, value)); break;
    case FieldKind::Int32: Store(address, IntegerOf<int32>(property, value)); break;
    case FieldKind::Int64: Store(address, IntegerOf<int64>(property, value)); break;
    case FieldKind::UInt32: Store(address, IntegerOf<uint32>(property, value)); break;
    case FieldKind::UInt64: Store(address, IntegerOf<uint64>(property, value)); break;
    case FieldKind::Float: Store(address, RealOf<float>(property, value)); break;
    case FieldKind::Double: Store(address, RealOf<double>(property, value)); break;
    case FieldKind::Name: Store(address, FName(TextOf(property, value))); break;
    case FieldKind::String:
        // NullText keeps the zeroed FString that ReleaseValue left, which ReadValue reports as
        // null text.
        if (!std::holds_alternative<NullText>(value.data))
        {
            new (address) FString(TextOf(property, value));
        }
        break;
    case FieldKind::Object: Store(address, FormOf<UObject*>(property, value, L"an object")); break;
    case FieldKind::Guid:
    case FieldKind::Vector:
    case FieldKind::Struct:
    {
        const auto* type = DefinedStruct(static_cast<const FStructProperty&>(property));
        if (type == nullptr)
        {
            throw Misuse(Detail::MisuseText(L"field '", property.GetName(), L"' has no struct type"));
        }
        auto* base = static_cast<uint8*>(address);
        // Struct fields that are not named keep their zeroed state. Fields written before a misuse
        // stay written.
        for (const auto& [name, fieldValue] : AsStructValue(Detail::CoreStructOf(type), property, value))
        {
            const auto* field = type->FindPropertyInChain(name);
            if (field == nullptr)
            {
                throw Misuse(Detail::MisuseText(L"struct '", type->GetNamePrivate().ToString(), L"' has no field '",
                                                name, L"'"));
            }
            WriteValue(*field, base + field->GetOffset_Internal(), fieldValue);
        }
        break;
    }
    case FieldKind::Array:
    {
        const auto& elements = FormOf<ArrayValue>(property, value, L"an array value");
        const auto* inner = DefinedInner(static_cast<const FArrayProperty&>(property));
        if (inner == nullptr && !elements.empty())
        {
            throw Misuse(Detail::MisuseText(L"array field '", property.GetName(), L"' has no inner property"));
        }
        ArrayHeader array;
        // ZeroedStorage bounds count times stride within int32, so the count fits int32 whenever
        // the stride is at least 1.
        array.ArrayNum = array.ArrayMax = static_cast<int32>(elements.size());
        if (!elements.empty())
        {
            array.Data = ZeroedStorage(property, *inner, elements.size());
        }
        // Installed before the elements are written, so a misuse midway leaves nothing unowned.
        Store(address, array);
        // Each element starts zeroed, so the release at the start of WriteValue finds nothing to
        // free.
        for (int32 i = 0; i < array.ArrayNum; ++i)
        {
            WriteValue(*inner, ElementAt(array, *inner, i), elements[static_cast<std::size_t>(i)]);
        }
        break;
    }
    case FieldKind::Other:
        throw Misuse(Detail::MisuseText(L"field '", property.GetName(), L"' is of a kind the builder cannot write"));
    }
}

Value World::ReadValue(const FProperty& property, const void* address) const
{
    switch (KindOf(property))
    {
    case FieldKind::Bool:
    {
        const auto byte = Load<uint8>(address);
        // Bytes other than 0 and 1 come back as integers, so raw bytes survive a round trip.
        return byte <= 1 ? Value(byte == 1) : Value(int64{byte});
    }
    case FieldKind::UInt8: return int64{Load<uint8>(address)};
    case FieldKind::Int32: return int64{Load<int32>(address)};
    case FieldKind::Int64: return Load<int64>(address);
    case FieldKind::UInt32: return int64{Load<uint32>(address)};
    case FieldKind::UInt64: return static_cast<int64>(Load<uint64>(address)); // the same 64 bits
    case FieldKind::Float: return static_cast<double>(Load<float>(address));
    case FieldKind::Double: return Load<double>(address);
    case FieldKind::Name: return Load<FName>(address).ToString();
    case FieldKind::String:
    {
        const auto* text = static_cast<const FString*>(address);
        // A null character array is reported as NullText, apart from empty text.
        if (text->GetCharArray() == nullptr)
        {
            return NullText{};
        }
        return std::wstring(text->GetCharArray(), static_cast<std::size_t>(text->Len()));
    }
    case FieldKind::Object: return Load<UObject*>(address);
    case FieldKind::Guid:
    case FieldKind::Vector:
    case FieldKind::Struct:
    {
        const auto* type = DefinedStruct(static_cast<const FStructProperty&>(property));
        if (type == nullptr)
        {
            // A struct field without a type reads as an empty struct value.
            return StructValue{};
        }
        StructValue fields;
        const auto* base = static_cast<const uint8*>(address);
        for (const auto& field : type->GetChildProperties())
        {
            fields.emplace_back(field->GetName(), ReadValue(*field, base + field->GetOffset_Internal()));
        }
        return FromStructValue(Detail::CoreStructOf(type), std::move(fields));
    }
    case FieldKind::Array:
    {
        const auto* inner = DefinedInner(static_cast<const FArrayProperty&>(property));
        ArrayValue elements;
        if (inner == nullptr)
        {
            return elements;
        }
        // Only the first ArrayNum elements are read. Spare capacity up to ArrayMax is ignored.
        const auto array = Load<ArrayHeader>(address);
        for (int32 i = 0; i < array.ArrayNum; ++i)
        {
            elements.push_back(ReadValue(*inner, ElementAt(array, *inner, i)));
        }
        return elements;
    }
    case FieldKind::Other: break;
    }
    // Fields of kind Other read as a default Value.
    return {};
}

void World::ReleaseValue(const FProperty& property, void* address) const
{
    switch (KindOf(property))
    {
    // Reset releases the text, and the memset below clears what remains.
    case FieldKind::String: static_cast<FString*>(address)->Reset(); break;
    case FieldKind::Guid:
    case FieldKind::Vector:
    case FieldKind::Struct:
        if (const auto* type = DefinedStruct(static_cast<const FStructProperty&>(property)))
        {
            auto* base = static_cast<uint8*>(address);
            for (const auto& field : type->GetChildProperties())
            {
                ReleaseValue(*field, base + field->GetOffset_Internal());
            }
        }
        break;
    case FieldKind::Array:
    {
        // Elements are released before their storage is freed.
        const auto array = Load<ArrayHeader>(address);
        if (const auto* inner = DefinedInner(static_cast<const FArrayProperty&>(property)))
        {
            for (int32 i = 0; i < array.ArrayNum; ++i)
            {
                ReleaseValue(*inner, ElementAt(array, *inner, i));
            }
        }
        FMemory::Free(array.Data);
        break;
    }
    default: break;
    }
    // Every kind ends zeroed, the same state NewObject gives fresh fields, and WriteValue relies
    // on this.
    std::memset(address, 0, static_cast<std::size_t>(property.GetElementSize()));
}

std::pair<int32, int32> World::ArrayInfo(UObject* object, std::wstring_view field, std::optional<int32> capacity)
{
    const auto& property = FieldOf(object, field);
    const auto* arrayProperty = dynamic_cast<const FArrayProperty*>(&property);
    if (arrayProperty == nullptr)
    {
        throw Misuse(Detail::MisuseText(L"field '", field, L"' is not an array"));
    }
    auto* address = reinterpret_cast<uint8*>(object) + property.GetOffset_Internal();
    auto array = Load<ArrayHeader>(address);
    if (capacity.has_value() && *capacity < 0)
    {
        throw Misuse(Detail::MisuseText(L"array field '", field, L"' cannot take a negative capacity"));
    }
    // Capacity only grows. A request at or below ArrayMax changes nothing and returns the current
    // pair.
    if (capacity.has_value() && *capacity > array.ArrayMax)
    {
        const auto* inner = DefinedInner(*arrayProperty);
        if (inner == nullptr)
        {
            throw Misuse(Detail::MisuseText(L"array field '", field, L"' has no inner property"));
        }
        // A fresh block rather than Realloc, so that failures armed for the code under test stay armed.
        const auto stride = static_cast<std::size_t>(inner->GetElementSize());
        auto* storage = ZeroedStorage(property, *inner, static_cast<std::size_t>(*capacity));
        if (array.Data != nullptr)
        {
            // Elements are moved bitwise and the old block is freed without releasing them, since
            // their strings and arrays now belong to the copies. Example: 2 elements growing to
            // capacity 5 copy 2 strides into a zeroed block of 5 and return {2, 5}.
            std::memcpy(storage, array.Data, static_cast<std::size_t>(array.ArrayNum) * stride);
        }
        FMemory::Free(array.Data);
        array.Data = storage;
        array.ArrayMax = *capacity;
        Store(address, array);
    }
    return {array.ArrayNum, array.ArrayMax};
}

FProperty& World::FieldOf(UObject* object, std::wstring_view field) const
{
    if (object == nullptr)
    {
        throw Misuse(Detail::MisuseText(L"field '", field, L"' asked of a null object"));
    }
    const auto* cls = object->GetClassPrivate();
    // The search includes the super classes' fields.
    auto* property = cls != nullptr ? cls->FindPropertyInChain(field) : nullptr;
    if (property == nullptr)
    {
        const auto className = cls != nullptr ? cls->GetNamePrivate().ToString() : std::wstring(L"None");
        throw Misuse(Detail::MisuseText(L"class '", className, L"' has no field '", field, L"'"));
    }
    return *property;
}

void World::Set(UObject* object, std::wstring_view field, const Value& value)
{
    const auto& property = FieldOf(object, field);
    // Property offsets are measured from the start of the object's block.
    WriteValue(property, reinterpret_cast<uint8*>(object) + property.GetOffset_Internal(), value);
}

Value World::Get(UObject* object, std::wstring_view field) const
{
    const auto& property = FieldOf(object, field);
    return ReadValue(property, reinterpret_cast<const uint8*>(object) + property.GetOffset_Internal());
}
} // namespace RC::StandIn
