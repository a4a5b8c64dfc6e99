#include <extractors/LuaFunctions.hpp>

#include <extractors/GameValueReaders.hpp>
#include <extractors/PropertyKinds.hpp>
#include <mod/TextConversion.hpp>

#include <DynamicOutput/Output.hpp>
#include <LuaMadeSimple/LuaMadeSimple.hpp>
#include <LuaType/LuaUObject.hpp>
#include <Unreal/CoreTypes.hpp>
#include <Unreal/FProperty.hpp>
#include <Unreal/UObject.hpp>

#include <cstddef>
#include <cstring>
#include <string>

using RC::LuaMadeSimple::Lua;
using RC::Unreal::CastField;
using RC::Unreal::FArrayProperty;
using RC::Unreal::FProperty;
using RC::Unreal::FString;
using RC::Unreal::UObject;
using RC::Unreal::UScriptStruct;

namespace
{
// Takes the engine object (possibly null) out of the Lua wrapper in slot 1, removing the slot.
UObject* TakeObjectArgument(const Lua& lua)
{
    return lua.get_userdata<RC::LuaType::UObject>().get_remote_cpp_object();
}

// The engine array that property places inside owner, for changing it in place.
RC::Unreal::TArray<std::byte>& EngineArrayAt(UObject* owner, const FProperty& property)
{
    return *reinterpret_cast<RC::Unreal::TArray<std::byte>*>(reinterpret_cast<std::byte*>(owner) +
                                                              property.GetOffset_Internal());
}

std::size_t ToSize(RC::Unreal::int32 value)
{
    return static_cast<std::size_t>(value);
}

int RefuseSuspect(const Lua& lua, const wchar_t* warning)
{
    RC::Output::send<RC::LogLevel::Warning>(warning);
    lua.set_bool(false);
    return 1;
}

// Makes room for one more element the way the game does: capacity count + 5. False when the
// allocator fails, in which case the array is untouched.
bool EnsureRoomForOne(RC::Unreal::TArray<std::byte>& array, std::size_t elementSize)
{
    if (array.ArrayNum < array.ArrayMax)
    {
        return true;
    }
    const RC::Unreal::int32 newCapacity = array.ArrayNum + 5;
    void* grown = RC::Unreal::FMemory::Realloc(array.Data, ToSize(newCapacity) * elementSize, 8);
    if (grown == nullptr)
    {
        return false;
    }
    array.Data = static_cast<std::byte*>(grown);
    array.ArrayMax = newCapacity;
    return true;
}

void WriteCharacter(std::byte* element, const UScriptStruct& elementType, UObject* character)
{
    const FProperty* member = FindPropertyOfKind(elementType, L"Character", PropertyKind::Object);
    if (member == nullptr)
    {
        return;
    }
    std::memcpy(element + member->GetOffset_Internal(), &character, sizeof character);
    RC::Output::send<RC::LogLevel::Verbose>(L"AddPoliceSuspect: Character set\n");
}

void WriteLastSeenLocation(std::byte* element, const UScriptStruct& elementType, UObject* character)
{
    const RC::Unreal::uint8* location = FieldValueOfKind(*character, L"RelativeLocation", PropertyKind::Vector);
    if (location == nullptr)
    {
        return;
    }
    const FProperty* member = FindPropertyOfKind(elementType, L"LastSeenLocation", PropertyKind::Vector);
    if (member == nullptr)
    {
        return;
    }
    // Both are vectors of the running engine's layout: one vector is copied, never more.
    std::memcpy(element + member->GetOffset_Internal(), location, EngineVectorSize());
    RC::Output::send<RC::LogLevel::Verbose>(L"AddPoliceSuspect: LastSeenLocation set\n");
}
} // namespace

int ExportStructAsText(const Lua& lua)
{
    if (lua.get_stack_size() < 2)
    {
        lua.throw_error("Function 'UScriptStruct:GetStructTextItem' cannot be called with 1 parameters.");
    }
    UObject* object = TakeObjectArgument(lua);
    const std::string propertyName{lua.get_string(1)};

    if (object == nullptr)
    {
        lua.set_string("");
        return 1;
    }
    const std::wstring wideName = ToWide(propertyName);
    // The engine's lookup stops at the first NUL, so such a name would find a shorter one.
    const bool namesNoProperty = wideName.find(L'\0') != std::wstring::npos;
    const FProperty* property = namesNoProperty ? nullptr : object->GetPropertyByNameInChain(wideName.c_str());
    if (property == nullptr)
    {
        lua.set_string("");
        return 1;
    }

    FString text;
    property->ExportTextItem(text, ValueAddress(object, *property), nullptr, object, 0, nullptr);
    const wchar_t* characters = text.Len() != 0 ? text.GetCharArray() : FString::GetEmptyString();
    lua.set_string(ToUtf8(characters));
    return 1;
}

int AddPoliceSuspect(const Lua& lua)
{
    RC::Output::send<RC::LogLevel::Verbose>(L"AddPoliceSuspect: entered\n");
    if (lua.get_stack_size() < 2)
    {
        lua.throw_error("AddPoliceSuspect requires 2 arguments: policeObject, characterObject");
    }
    RC::Output::send<RC::LogLevel::Verbose>(L"AddPoliceSuspect: getting args\n");
    UObject* police = TakeObjectArgument(lua);
    UObject* character = TakeObjectArgument(lua);
    if (police == nullptr || character == nullptr)
    {
        return RefuseSuspect(lua, L"AddPoliceSuspect: null police or character\n");
    }

    // A "Net_Suspects" that is no array counts as missing, and an element property that is no
    // struct as one without a struct type (StructTypeOf gives null): nothing is written.
    const FProperty* suspects = CastField<FArrayProperty>(police->GetPropertyByNameInChain(L"Net_Suspects"));
    if (suspects == nullptr)
    {
        return RefuseSuspect(lua, L"AddPoliceSuspect: Net_Suspects property not found\n");
    }
    const FProperty* inner = ArrayInnerOf(*suspects);
    if (inner == nullptr)
    {
        return RefuseSuspect(lua, L"AddPoliceSuspect: inner property is null\n");
    }
    const UScriptStruct* elementType = StructTypeOf(*inner);
    if (elementType == nullptr)
    {
        return RefuseSuspect(lua, L"AddPoliceSuspect: inner struct is null\n");
    }

    const std::size_t elementSize = ToSize(inner->GetElementSize());
    auto& array = EngineArrayAt(police, *suspects);
    if (!EnsureRoomForOne(array, elementSize))
    {
        return RefuseSuspect(lua, L"AddPoliceSuspect: realloc failed\n");
    }
    std::byte* element = array.Data + ToSize(array.ArrayNum) * elementSize;
    ++array.ArrayNum;
    std::memset(element, 0, elementSize);

    WriteCharacter(element, *elementType, character);
    WriteLastSeenLocation(element, *elementType, character);

    RC::Output::send<RC::LogLevel::Verbose>(L"AddPoliceSuspect: suspect added (total: {})\n", array.ArrayNum);
    lua.set_bool(true);
    return 1;
}
