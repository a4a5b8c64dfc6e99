/*
 * Keeps a registry of engine reflection types and the objects built from them. Structs, classes
 * and functions are built from field lists through BuildType, with MakeProperty parsing each
 * field's kind text. Commit stores each type by name, along with which struct or inner property
 * every field referred to at that moment (StructOfField, InnerOfArray), so later reads follow the
 * definitions that were current. The nesting depth of each struct's values is cached in
 * StructLevels and checked against MaxNesting. Objects are zeroed aligned blocks holding a
 * placement-constructed UObject. Set fills their fields, and the destructor releases each field
 * before freeing the block.
 */
#include "CoreStructs.hpp"
#include "MisuseText.hpp"

#include <StandIn/World.hpp>

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <string>

namespace RC::StandIn
{
namespace
{
using namespace Unreal;

// Every block the world hands out is aligned for any engine value.
constexpr std::align_val_t BlockAlignment{16};

bool VectorsAreDoubles()
{
    // Picks double vector components for Version::Major 5 onward, floats before that.
    return Version::Major > 5 || (Version::Major == 5 && Version::Minor >= 0);
}

// One key per vector layout, so that types defined under either version keep theirs.
std::wstring CoreStructKey(std::wstring_view name)
{
    if (name == Detail::VectorStructName)
    {
        // The vector struct is stored under its name with "/double" or "/float" appended, so both
        // layouts can coexist in Structs.
        return std::wstring(name) + (VectorsAreDoubles() ? L"/double" : L"/float");
    }
    return std::wstring(name);
}

template <typename PropertyType>
std::unique_ptr<FProperty> Make(std::wstring_view name)
{
    return std::make_unique<PropertyType>(name);
}

// An enum property over a number of NumberType's property.
template <typename NumberType>
std::unique_ptr<FProperty> MakeEnum(std::wstring_view name)
{
    return std::make_unique<FEnumProperty>(name, std::make_unique<NumberType>(L"UnderlyingType"));
}

// The kinds that map to one property class each; null for any other kind.
std::unique_ptr<FProperty> MakeSimpleProperty(std::wstring_view name, std::wstring_view kind)
{
    using Factory = std::unique_ptr<FProperty> (*)(std::wstring_view);
    // Found by linear scan. Kinds not listed here, such as "uint32", "guid" or struct names,
    // return null so that callers can try other meanings.
    static constexpr std::pair<std::wstring_view, Factory> factories[] = {
        {L"bool", Make<FBoolProperty>},       {L"uint8", Make<FByteProperty>},
        {L"int32", Make<FIntProperty>},       {L"int64", Make<FInt64Property>},
        {L"uint64", Make<FUInt64Property>},   {L"float", Make<FFloatProperty>},
        {L"double", Make<FDoubleProperty>},   {L"name", Make<FNameProperty>},
        {L"string", Make<FStrProperty>},      {L"object", Make<FObjectProperty>},
        {L"enum8", MakeEnum<FByteProperty>},  {L"enum32", MakeEnum<FIntProperty>},
        {L"enum64", MakeEnum<FInt64Property>},
    };
    for (const auto& [simpleKind, make] : factories)
    {
        if (kind == simpleKind)
        {
            return make(name);
        }
    }
    return nullptr;
}

// Refuses a field or struct (what) named name whose values nest levels deep, past the bound.
void CheckNesting(std::wstring_view what, std::wstring_view name, int levels)
{
    if (levels > World::MaxNesting)
    {
        throw Misuse(Detail::MisuseText(what, L" '", name, L"' nests ", std::to_wstring(levels),
                                        L" levels of values, more than ", std::to_wstring(World::MaxNesting)));
    }
}

std::wstring_view ShortName(std::wstring_view path)
{
    // Keeps the text after the last ':' or '.', e.g. "Pkg.Actor:Tick" gives "Tick". A path with
    // neither character is returned whole.
    const auto separator = path.find_last_of(L":.");
    return separator == std::wstring_view::npos ? path : path.substr(separator + 1);
}

using DefinedStructs = std::map<const FProperty*, const UScriptStruct*>;
using DefinedInners = std::map<const FProperty*, const FProperty*>;

// Notes the types a new property refers to, before any test can replace them.
void RememberTypes(const FProperty& property, DefinedStructs& structs, DefinedInners& inners)
{
    // Only arrays are followed inward. A struct's own fields were recorded when that struct was
    // committed.
    if (const auto* structProperty = dynamic_cast<const FStructProperty*>(&property))
    {
        structs[structProperty] = structProperty->GetStruct().Get();
    }
    else if (const auto* arrayProperty = dynamic_cast<const FArrayProperty*>(&property))
    {
        inners[arrayProperty] = arrayProperty->GetInner();
        if (arrayProperty->GetInner() != nullptr)
        {
            RememberTypes(*arrayProperty->GetInner(), structs, inners);
        }
    }
}

template <typename Type>
Type* Commit(std::map<std::wstring, std::unique_ptr<Type>, std::less<>>& types, std::wstring_view name,
             std::unique_ptr<Type> type, DefinedStructs& structs, DefinedInners& inners)
{
    for (const auto& property : type->GetChildProperties())
    {
        RememberTypes(*property, structs, inners);
    }
    // Assigning the slot replaces any earlier entry. DefineStruct and DefineClass refuse
    // duplicates first, and DefineFunction moves the old function out before this point.
    auto& slot = types[std::wstring(name)];
    slot = std::move(type);
    return slot.get();
}

template <typename Type>
std::unique_ptr<Type> BuildType(UClass* metaClass, std::wstring_view name, const FieldList& fields,
                                const std::function<std::unique_ptr<FProperty>(const FieldSpec&)>& makeProperty,
                                UStruct* super = nullptr)
{
    auto type = std::make_unique<Type>(metaClass, FName(name), super);
    for (const auto& field : fields)
    {
        // FindPropertyInChain also searches the super chain, so a field that repeats a super
        // class's field is refused as well.
        if (type->FindPropertyInChain(field.name) != nullptr)
        {
            throw Misuse(Detail::MisuseText(L"field '", field.name, L"' of '", name, L"' is defined twice"));
        }
        type->AddProperty(makeProperty(field));
    }
    return type;
}
} // namespace

// MetaClass serves as the class of every type built here. The two core structs are defined at once
// so their keys are already present.
World::World() : MetaClass(std::make_unique<UClass>(nullptr, FName(L"Class"), nullptr))
{
    CoreStruct(Detail::GuidStructName);
    CoreStruct(Detail::VectorStructName);
}

World::~World()
{
    // This runs while the type maps are still alive, since members are destroyed only after the
    // destructor body, and DestroyObject needs those types to release field values.
    for (auto* object : Objects)
    {
        DestroyObject(object);
    }
}

UScriptStruct* World::CoreStruct(std::wstring_view name)
{
    const auto key = CoreStructKey(name);
    // The core struct is built only once per key, and later calls return the cached one.
    if (const auto found = Structs.find(key); found != Structs.end())
    {
        return found->second.get();
    }
    FieldList fields;
    if (name == Detail::GuidStructName)
    {
        fields = {{L"A", L"uint32"}, {L"B", L"uint32"}, {L"C", L"uint32"}, {L"D", L"uint32"}};
    }
    else
    {
        const auto* component = VectorsAreDoubles() ? L"double" : L"float";
        fields = {{L"X", component}, {L"Y", component}, {L"Z", component}};
    }
    // Guid words are unsigned, a kind that only this core type uses.
    auto type = BuildType<UScriptStruct>(MetaClass.get(), name, fields, [](const FieldSpec& field) {
        return field.kind == L"uint32" ? Make<FUInt32Property>(field.name) : MakeSimpleProperty(field.name, field.kind);
    });
    UScriptStruct* defined = Structs.emplace(key, std::move(type)).first->second.get();
    // Recorded so that LevelsOf can find this struct through StructLevels.at when a field refers
    // to it.
    StructLevels[defined] = LevelsOf(*defined);
    return defined;
}

std::unique_ptr<FProperty> World::MakeProperty(std::wstring_view name, std::wstring_view kind)
{
    // Array layers are taken off one at a time rather than by recursion, so that no kind text
    // can exhaust the stack.
    constexpr std::wstring_view arrayOpen = L"array<";
    // Example: "array<array<int32>>" leaves arrays=2 and kind "int32".
    int arrays = 0;
    while (kind.starts_with(arrayOpen) && kind.ends_with(L'>'))
    {
        if (++arrays > MaxNesting)
        {
            throw Misuse(Detail::MisuseText(L"the kind of field '", name, L"' nests arrays more than ",
                                            std::to_wstring(MaxNesting), L" levels deep"));
        }
        // Strips the "array<" prefix and the trailing '>'.
        kind = kind.substr(arrayOpen.size(), kind.size() - arrayOpen.size() - 1);
    }
    // "array<>": an array without an element property.
    std::unique_ptr<FProperty> property = arrays > 0 && kind.empty() ? nullptr : MakeElement(name, kind);
    // The innermost array wraps the element first, so the outermost layer ends up last.
    for (int layer = 0; layer < arrays; ++layer)
    {
        property = std::make_unique<FArrayProperty>(name, std::move(property));
    }
    // property is non-null here, since MakeElement throws rather than return null.
    CheckNesting(L"field", name, LevelsOf(*property));
    return property;
}

std::unique_ptr<FProperty> World::MakeElement(std::wstring_view name, std::wstring_view kind)
{
    if (auto simple = MakeSimpleProperty(name, kind))
    {
        return simple;
    }
    UScriptStruct* type = nullptr;
    // The short aliases and the full core names resolve to the same core struct.
    if (kind == L"guid" || kind == Detail::GuidStructName)
    {
        type = CoreStruct(Detail::GuidStructName);
    }
    else if (kind == L"vector" || kind == Detail::VectorStructName)
    {
        type = CoreStruct(Detail::VectorStructName);
    }
    else
    {
        type = FindStruct(kind);
    }
    if (type == nullptr)
    {
        throw Misuse(Detail::MisuseText(L"unknown kind '", kind, L"' of field '", name, L"'"));
    }
    return std::make_unique<FStructProperty>(name, type);
}

int World::LevelsOf(const FProperty& property) const
{
    // An array adds one level over its element, and an array with no element counts one. Example:
    // array<vector> gives 1 + 2 = 3, since a vector struct counts 1 + 1.
    if (const auto* array = dynamic_cast<const FArrayProperty*>(&property))
    {
        const FProperty* inner = DefinedInner(*array);
        return 1 + (inner != nullptr ? LevelsOf(*inner) : 0);
    }
    if (const auto* structProperty = dynamic_cast<const FStructProperty*>(&property))
    {
        // Uses the cached depth. .at throws if the struct was never recorded in StructLevels.
        return StructLevels.at(DefinedStruct(*structProperty));
    }
    return 1;
}

int World::LevelsOf(const UScriptStruct& type) const
{
    // A struct with no fields counts as 1 level.
    int deepest = 0;
    for (const FProperty* field : type.ForEachProperty())
    {
        deepest = std::max(deepest, LevelsOf(*field));
    }
    return 1 + deepest;
}

UScriptStruct* World::DefineStruct(std::wstring_view name, const FieldList& fields)
{
    // The names are checked directly because the vector is stored under a suffixed key, which
    // Structs.contains(name) would not match.
    if (name == Detail::GuidStructName || name == Detail::VectorStructName || Structs.contains(name))
    {
        throw Misuse(Detail::MisuseText(L"struct '", name, L"' is already defined"));
    }
    auto type = BuildType<UScriptStruct>(MetaClass.get(), name, fields,
                                         [this](const FieldSpec& field) { return MakeProperty(field.name, field.kind); });
    // The depth is checked before Commit, so a struct that nests too deeply is never registered.
    const int levels = LevelsOf(*type);
    CheckNesting(L"struct", name, levels);
    UScriptStruct* defined = Commit(Structs, name, std::move(type), StructOfField, InnerOfArray);
    StructLevels[defined] = levels;
    return defined;
}

UClass* World::DefineClass(std::wstring_view name, const FieldList& fields, UClass* super)
{
    if (Classes.contains(name))
    {
        throw Misuse(Detail::MisuseText(L"class '", name, L"' is already defined"));
    }
    auto type = BuildType<UClass>(
        MetaClass.get(), name, fields, [this](const FieldSpec& field) { return MakeProperty(field.name, field.kind); },
        super);
    return Commit(Classes, name, std::move(type), StructOfField, InnerOfArray);
}

UFunction* World::DefineFunction(std::wstring_view path, const FieldList& params)
{
    // The function object is named by the short name, while Functions is keyed by the full path.
    auto function = BuildType<UFunction>(MetaClass.get(), ShortName(path), params,
                                         [this](const FieldSpec& field) { return MakeProperty(field.name, field.kind); });
    // Hooks and frames of calls in progress may still point at the old definition.
    if (auto found = Functions.find(path); found != Functions.end())
    {
        RetiredFunctions.push_back(std::move(found->second));
    }
    return Commit(Functions, path, std::move(function), StructOfField, InnerOfArray);
}

UScriptStruct* World::FindStruct(std::wstring_view name) const
{
    // Goes through CoreStructKey so that the plain vector name finds the layout of the current
    // version.
    const auto found = Structs.find(CoreStructKey(name));
    return found != Structs.end() ? found->second.get() : nullptr;
}

UClass* World::FindClass(std::wstring_view name) const
{
    const auto found = Classes.find(name);
    return found != Classes.end() ? found->second.get() : nullptr;
}

UFunction* World::FindFunction(std::wstring_view path) const
{
    const auto found = Functions.find(path);
    return found != Functions.end() ? found->second.get() : nullptr;
}

UObject* World::NewObject(UClass* cls, const StructValue& values, UObject* outer)
{
    if (cls == nullptr)
    {
        throw Misuse("NewObject needs a class");
    }
    Objects.reserve(Objects.size() + 1); // so that recording the object cannot fail once it exists
    const auto size = static_cast<std::size_t>(cls->GetPropertiesSize());
    // The size comes from the class's properties. Zeroing gives every field the empty state that
    // ReleaseValue also leaves behind.
    auto* block = ::operator new(size, BlockAlignment);
    std::memset(block, 0, size);
    // Example: the fourth object of class "Actor" is named "Actor_3". Objects is only cleared when
    // the world is destroyed, so the suffix grows with each new object.
    const auto name = cls->GetNamePrivate().ToString() + L'_' + std::to_wstring(Objects.size());
    auto* object = new (block) UObject(cls, outer, FName(name));
    Objects.push_back(object);
    // The object is already recorded here, so if Set throws partway, the destructor still releases
    // and frees it.
    for (const auto& [field, value] : values)
    {
        Set(object, field, value);
    }
    return object;
}

void World::DestroyObject(UObject* object)
{
    auto* base = reinterpret_cast<uint8*>(object);
    // Walks from the object's class up through each super, releasing every field that class
    // declares.
    for (const UStruct* type = object->GetClassPrivate(); type != nullptr; type = type->GetSuperStruct())
    {
        for (const auto& property : type->GetChildProperties())
        {
            ReleaseValue(*property, base + property->GetOffset_Internal());
        }
    }
    object->~UObject();
    ::operator delete(base, BlockAlignment);
}

int World::CallHooked(UObject* self, std::wstring_view path, const StructValue& params, CallMode mode)
{
    auto* function = FindFunction(path);
    if (function == nullptr)
    {
        throw Misuse(Detail::MisuseText(L"no function is defined at path '", path, L"'"));
    }
    Call call(*this, self, function, params, mode);
    // The call runs with the full path, not the short name.
    return call.Run(std::wstring(path));
}
} // namespace RC::StandIn
