/*
 * Implements the shared readers: finding the running function and where a parameter sits in its
 * block, walking struct and array properties, and turning engine values at raw addresses into
 * JSON. Values are copied out of game memory with ReadAt, and addresses come from adding property
 * offsets to a container's base, so a field inside a struct field takes two offsets. Floats and
 * vectors get engine-version and range checks here so that the JSON stays valid.
 */
#include <extractors/GameValueReaders.hpp>

#include <mod/PlayerGuid.hpp>
#include <mod/TextConversion.hpp>

#include <cmath>
#include <cstddef>
#include <limits>

using namespace RC::Unreal;

// A native function is taken as it is; otherwise the function pointer is read from just before the
// frame's code pointer, and a frame without code gives null.
RC::Unreal::UFunction* GetFunctionBeingExecuted(FFrame& frame)
{
    if (UFunction* native = frame.CurrentNativeFunction())
    {
        return native;
    }
    const uint8* code = frame.Code();
    if (code == nullptr)
    {
        return nullptr;
    }
    return ReadAt<UFunction*>(code - sizeof(UFunction*));
}

FProperty* FindParameter(const UFunction& function, const wchar_t* name)
{
    return function.GetPropertyByName(name);
}

FProperty* FindParameterInChain(const UFunction& function, const wchar_t* name)
{
    return function.GetPropertyByNameInChain(name);
}

const uint8* GetParameterValuePtr(FFrame& frame, const FProperty& parameter)
{
    const uint8* block = frame.Locals();
    return block == nullptr ? nullptr : ValueAddress(block, parameter);
}

UScriptStruct* StructTypeOf(const FProperty& structProperty)
{
    const auto* property = CastField<FStructProperty>(&structProperty);
    return property != nullptr ? property->GetStruct().Get() : nullptr;
}

FProperty* ArrayInnerOf(const FProperty& arrayProperty)
{
    const auto* property = CastField<FArrayProperty>(&arrayProperty);
    return property != nullptr ? property->GetInner() : nullptr;
}

// Only the array header is copied; elements still points into the game's memory and is read in
// place.
EngineArrayView ReadEngineArray(const void* address)
{
    const auto header = ReadAt<TArray<uint8>>(address);
    return {header.Data, header.ArrayNum};
}

const uint8* ArrayElement(const EngineArrayView& array, const FProperty& inner, int32 index)
{
    // The element starts at elements + index * element size, and the inner property's offset is
    // added to that: with element size 48, index 2 starts 96 bytes in.
    const auto stride = static_cast<std::ptrdiff_t>(inner.GetElementSize());
    return ValueAddress(array.elements + static_cast<std::ptrdiff_t>(index) * stride, inner);
}

std::optional<std::int64_t> ReadMoney(const UObject& owner, const void* base, const wchar_t* name)
{
    const FProperty* field = FindPropertyOfKind(owner, name, PropertyKind::Struct);
    if (field == nullptr)
    {
        return std::nullopt;
    }
    const UScriptStruct* moneyType = StructTypeOf(*field);
    if (moneyType == nullptr)
    {
        return std::nullopt;
    }
    const FProperty* baseValue = FindPropertyOfKind(*moneyType, L"BaseValue", PropertyKind::Int64);
    if (baseValue == nullptr)
    {
        return std::nullopt;
    }
    // Two offsets: the money field's inside the container at base, then BaseValue's inside the
    // money struct; a field at 40 whose BaseValue sits at 8 reads the int64 at base + 48.
    return ReadAt<std::int64_t>(ValueAddress(ValueAddress(base, *field), *baseValue));
}

bool IsBelowEngine5()
{
    return Version::Major < 5 || (Version::Major == 5 && Version::Minor < 0);
}

std::size_t EngineVectorSize()
{
    // 12 bytes below engine 5, 24 from 5 on.
    return 3 * (IsBelowEngine5() ? sizeof(float) : sizeof(double));
}

namespace
{
std::int64_t ToLocationComponent(double value)
{
    // std::round takes halves away from zero: 2.5 gives 3 and -2.5 gives -3, while 3e9 lies
    // outside the int32 range and gives -2147483648.
    const double rounded = std::round(value);
    // Tested in double before converting, so that no out-of-range conversion happens; NaN fails both tests.
    constexpr double lowest = std::numeric_limits<std::int32_t>::min();
    constexpr double highest = std::numeric_limits<std::int32_t>::max();
    if (!(rounded >= lowest && rounded <= highest))
    {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(rounded);
}

double VectorComponent(const void* vector, std::size_t index)
{
    const auto* bytes = static_cast<const uint8*>(vector);
    if (IsBelowEngine5())
    {
        // Component i of a float vector starts 4 * i bytes in, of a double vector 8 * i.
        return static_cast<double>(ReadAt<float>(bytes + index * sizeof(float)));
    }
    return ReadAt<double>(bytes + index * sizeof(double));
}
} // namespace

boost::json::object MakeLocationObject(const void* vector, const boost::json::storage_ptr& storage)
{
    // Sized for its three keys at once, so no grown tables are left in the event's memory.
    boost::json::object location(3, storage);
    location["X"] = ToLocationComponent(VectorComponent(vector, 0));
    location["Y"] = ToLocationComponent(VectorComponent(vector, 1));
    location["Z"] = ToLocationComponent(VectorComponent(vector, 2));
    return location;
}

std::string NameToUtf8(const FName& name)
{
    return ToUtf8(name.ToString());
}

std::optional<std::string> StringToUtf8(const FString& text)
{
    const wchar_t* characters = text.GetCharArray();
    if (characters == nullptr)
    {
        return std::nullopt;
    }
    return ToUtf8(characters);
}

std::string GuidText(const void* address)
{
    const auto guid = ReadAt<FGuid>(address);
    return FormatGuid(guid.A, guid.B, guid.C, guid.D);
}

boost::json::value ReadJsonValue(EngineValue kind, const void* address, const boost::json::storage_ptr& storage)
{
    switch (kind)
    {
    case EngineValue::Float:
    {
        // JSON has no not-a-number or infinity: such a float is null, as JavaScript writes it,
        // rather than text that every strict parser rejects along with the whole reply.
        const auto value = static_cast<double>(ReadAt<float>(address));
        return std::isfinite(value) ? boost::json::value(value, storage) : boost::json::value(nullptr, storage);
    }
    case EngineValue::Int32:
        return boost::json::value(std::int64_t{ReadAt<std::int32_t>(address)}, storage);
    case EngineValue::Int64:
        return boost::json::value(ReadAt<std::int64_t>(address), storage);
    case EngineValue::Enum8:
        return boost::json::value(std::uint64_t{ReadAt<std::uint8_t>(address)}, storage);
    case EngineValue::Bool:
        return boost::json::value(ReadAt<std::uint8_t>(address) != 0, storage);
    case EngineValue::Name:
        return boost::json::value(NameToUtf8(ReadAt<FName>(address)), storage);
    case EngineValue::Vector:
        break;
    }
    // Vector, and any value outside the listed cases, reaches the location object.
    return MakeLocationObject(address, storage);
}

PropertyKind KindOf(EngineValue kind)
{
    switch (kind)
    {
    case EngineValue::Float:
        return PropertyKind::Float;
    case EngineValue::Int32:
        return PropertyKind::Int32;
    case EngineValue::Int64:
        // An Int64 field is looked up as a property of kind Amount, since FieldAddresses passes
        // its kind through here.
        return PropertyKind::Amount;
    case EngineValue::Enum8:
        return PropertyKind::Byte;
    case EngineValue::Bool:
        return PropertyKind::Bool;
    case EngineValue::Name:
        return PropertyKind::Name;
    case EngineValue::Vector:
        break;
    }
    return PropertyKind::Vector;
}

void AddFieldIfPresent(boost::json::object& object, const NamedField& field, const void* address)
{
    if (address != nullptr)
    {
        // Made on the object's own storage, so the value joins the object without being copied
        // into other memory.
        object[field.key] = ReadJsonValue(field.kind, address, object.storage());
    }
}
