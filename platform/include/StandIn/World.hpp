#pragma once

#include <StandIn/Values.hpp>
#include <Unreal/FFrame.hpp>
#include <Unreal/FProperty.hpp>
#include <Unreal/UObject.hpp>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Stand-in only: builds the engine types and objects that hooks and extractors read.
namespace RC::StandIn
{
// One field or parameter: its name and its kind. Kinds: "bool", "uint8", "int32", "int64",
// "uint64", "float", "double", "name", "string", "guid", "vector", "object", "enum8", "enum32" and
// "enum64" (enum properties over a uint8, an int32 and an int64), the name of a struct type
// defined before, "array<K>" for any kind K and "array<>" (an array without an element property).
// Fields are laid out in list order with natural alignment. A vector is three floats below engine
// 5.0 and three doubles from 5.0, decided by the engine version when the type is defined.
struct FieldSpec
{
    std::wstring name;
    std::wstring kind;
};
using FieldList = std::vector<FieldSpec>;

// What a property holds, as the world writes and reads it; an enum property holds its underlying
// number. Guid and Vector are the core struct types; UInt32 only their words; Other a property
// that the world did not make.
enum class FieldKind
{
    Bool,
    UInt8,
    Int32,
    Int64,
    UInt32,
    UInt64,
    Float,
    Double,
    Name,
    String,
    Guid,
    Vector,
    Object,
    Struct,
    Array,
    Other,
};

enum class CallMode
{
    Native,     // CurrentNativeFunction set, code pointer null
    Script,     // CurrentNativeFunction null; the function sits in the 8 bytes before the code pointer's target
    NoFunction, // neither
    NoLocals,   // as Native, but no parameter block
};

class World;

// One call of an engine function in progress: owns its parameter block and its frame.
class RC_API Call
{
public:
    Call(World& world, Unreal::UObject* self, Unreal::UFunction* function, const StructValue& params,
         CallMode mode = CallMode::Native);
    ~Call();
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    Unreal::FFrame& Frame() { return TheFrame; }
    Unreal::UnrealScriptFunctionCallableContext& Context() { return TheContext; }
    // The parameter block (null in NoLocals mode).
    Unreal::uint8* Params() { return ParamBlock; }
    // Overwrites the function pointer stored before the code pointer (Script mode).
    void SetScriptFunction(Unreal::UFunction* function);

    // Runs the hooks on path for this call; returns how many callbacks ran.
    int Run(const std::wstring& path);

private:
    World& Owner;
    Unreal::UFunction* Function;
    Unreal::uint8* ParamBlock{nullptr};
    std::unique_ptr<Unreal::uint8[]> CodeBuffer;
    Unreal::FFrame TheFrame;
    Unreal::UnrealScriptFunctionCallableContext TheContext;
};

// Owns every type and object it creates and frees them (values included) when destroyed.
// Not safe for concurrent use; worlds are built and called on one thread.
class RC_API World
{
public:
    // The most levels of values one field may nest: a struct or array value and the values inside
    // it, down to a number. Halvern's deepest field nests 6 ("Companies"). Reading, writing,
    // releasing and exporting a value recurse once per level, so the bound keeps them far from
    // the end of any thread's stack.
    static constexpr int MaxNesting = 64;

    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Each throws Misuse, naming the field or the type, for a field of an unknown kind, one that
    // nests more than MaxNesting levels, or a type larger than the engine's signed 32-bit size.
    Unreal::UScriptStruct* DefineStruct(std::wstring_view name, const FieldList& fields);
    Unreal::UClass* DefineClass(std::wstring_view name, const FieldList& fields, Unreal::UClass* super = nullptr);
    // Defines, or redefines, the function at path (e.g. "/Script/Halvern.HalvernPlayerController:ServerLoadCargo").
    Unreal::UFunction* DefineFunction(std::wstring_view path, const FieldList& params);

    // "Guid" and "Vector" name the core types; "Vector" the one of the running version's layout.
    Unreal::UScriptStruct* FindStruct(std::wstring_view name) const;
    Unreal::UClass* FindClass(std::wstring_view name) const;
    Unreal::UFunction* FindFunction(std::wstring_view path) const;

    // A zeroed object of cls with values set by field name (searched in the class chain).
    Unreal::UObject* NewObject(Unreal::UClass* cls, const StructValue& values = {}, Unreal::UObject* outer = nullptr);

    void Set(Unreal::UObject* object, std::wstring_view field, const Value& value);
    Value Get(Unreal::UObject* object, std::wstring_view field) const;

    // Writes or reads one value of property's kind at address (an object's, a struct's or a block's).
    // Arrays written here get a capacity equal to their count; old contents are released first.
    void WriteValue(const Unreal::FProperty& property, void* address, const Value& value);
    Value ReadValue(const Unreal::FProperty& property, const void* address) const;

    // An array field's count and capacity; a larger capacity first grows its storage (contents kept).
    std::pair<Unreal::int32, Unreal::int32> ArrayInfo(Unreal::UObject* object, std::wstring_view field,
                                                      std::optional<Unreal::int32> capacity = std::nullopt);

    // The kind of property. A struct's type and an array's element property are the ones it was
    // defined with: values stay readable and releasable after a test has replaced them to build a
    // broken fixture.
    FieldKind KindOf(const Unreal::FProperty& property) const;
    const Unreal::UScriptStruct* DefinedStruct(const Unreal::FStructProperty& property) const;
    const Unreal::FProperty* DefinedInner(const Unreal::FArrayProperty& property) const;

    // Releases what a value of property's kind owns at address (strings, array storage) and zeroes it.
    void ReleaseValue(const Unreal::FProperty& property, void* address) const;

    // Builds a call of the function at path on self and runs its hooks; returns how many callbacks ran.
    int CallHooked(Unreal::UObject* self, std::wstring_view path, const StructValue& params,
                   CallMode mode = CallMode::Native);

private:
    std::unique_ptr<Unreal::FProperty> MakeProperty(std::wstring_view name, std::wstring_view kind);
    // A kind other than an array: a simple kind or a struct type.
    std::unique_ptr<Unreal::FProperty> MakeElement(std::wstring_view name, std::wstring_view kind);
    // Levels of values in a value of property's kind, or of type.
    int LevelsOf(const Unreal::FProperty& property) const;
    int LevelsOf(const Unreal::UScriptStruct& type) const;
    Unreal::UScriptStruct* CoreStruct(std::wstring_view name);
    void DestroyObject(Unreal::UObject* object);
    Unreal::FProperty& FieldOf(Unreal::UObject* object, std::wstring_view field) const;

    std::unique_ptr<Unreal::UClass> MetaClass;
    std::map<std::wstring, std::unique_ptr<Unreal::UScriptStruct>, std::less<>> Structs;
    std::map<std::wstring, std::unique_ptr<Unreal::UClass>, std::less<>> Classes;
    std::map<std::wstring, std::unique_ptr<Unreal::UFunction>, std::less<>> Functions;
    std::vector<std::unique_ptr<Unreal::UFunction>> RetiredFunctions; // redefined ones stay valid
    std::vector<Unreal::UObject*> Objects;
    std::map<const Unreal::FProperty*, const Unreal::UScriptStruct*> StructOfField;
    std::map<const Unreal::FProperty*, const Unreal::FProperty*> InnerOfArray;
    std::map<const Unreal::UStruct*, int> StructLevels; // LevelsOf each struct type, worked out once
};

// The next n FMemory::Realloc calls fail (return null).
RC_API void FailNextReallocs(int n);
} // namespace RC::StandIn
