#pragma once

#include <Unreal/CoreTypes.hpp>

#include <memory>
#include <vector>

namespace RC::Unreal
{
class FProperty;
class UClass;
class UObject;
class UStruct;

// Header of every engine object; the object's property values follow it in the same block.
class RC_API UObjectBase
{
public:
    UObjectBase(UClass* cls, UObject* outer, FName name);
    UObjectBase(const UObjectBase&) = delete;
    UObjectBase& operator=(const UObjectBase&) = delete;
    virtual ~UObjectBase();

    UClass* GetClassPrivate() const { return ClassPrivate; }
    UObject*& GetOuterPrivate() { return OuterPrivate; }
    FName GetNamePrivate() const { return NamePrivate; }

private:
    UClass* ClassPrivate;
    UObject* OuterPrivate;
    FName NamePrivate;
};

class RC_API UObject : public UObjectBase
{
public:
    using UObjectBase::UObjectBase;

    // On an object: its class's own properties (plain) or its class chain. On a struct type,
    // class or function: its own properties (plain) or its super chain.
    FProperty* GetPropertyByName(const wchar_t* name) const;
    FProperty* GetPropertyByNameInChain(const wchar_t* name) const;

    // Address of a property's value inside this object, or null.
    void* GetValuePtrByPropertyName(const wchar_t* name);
    void* GetValuePtrByPropertyNameInChain(const wchar_t* name);

private:
    const UStruct* LookupScope() const;
};

// Properties owned by a type, walked in layout order as FProperty pointers.
class PropertyRange
{
public:
    using Owned = std::vector<std::unique_ptr<FProperty>>;

    class Iterator
    {
    public:
        explicit Iterator(Owned::const_iterator at) : At(at) {}
        FProperty* operator*() const { return At->get(); }
        Iterator& operator++()
        {
            ++At;
            return *this;
        }
        bool operator==(const Iterator&) const = default;

    private:
        Owned::const_iterator At;
    };

    explicit PropertyRange(const Owned& properties) : Properties(&properties) {}
    Iterator begin() const { return Iterator(Properties->begin()); }
    Iterator end() const { return Iterator(Properties->end()); }

private:
    const Owned* Properties;
};

// A type with properties: struct types, classes and functions (whose properties are parameters).
class RC_API UStruct : public UObject
{
public:
    UStruct(UClass* metaClass, FName name, UStruct* super);
    ~UStruct() override;

    UStruct* GetSuperStruct() const { return SuperStruct; }
    // Size of a value of this type; for a class it includes the object header.
    int32 GetPropertiesSize() const { return PropertiesSize; }
    int32 GetMinAlignment() const { return MinAlignment; }
    const std::vector<std::unique_ptr<FProperty>>& GetChildProperties() const { return ChildProperties; }
    // Its own properties (not its super's), in layout order.
    PropertyRange ForEachProperty() const { return PropertyRange(ChildProperties); }

    FProperty* FindOwnProperty(std::wstring_view name) const;
    FProperty* FindPropertyInChain(std::wstring_view name) const;

    // Appends a property at the next naturally aligned offset and takes ownership. Throws
    // StandIn::Misuse, leaving the type as it was, when the type would outgrow the engine's signed
    // 32-bit size.
    FProperty* AddProperty(std::unique_ptr<FProperty> property);

protected:
    // Without a super, properties start at firstOffset (a class's follow the object header).
    UStruct(UClass* metaClass, FName name, UStruct* super, int32 firstOffset, int32 minAlignment);

private:
    UStruct* SuperStruct;
    std::vector<std::unique_ptr<FProperty>> ChildProperties;
    int32 PropertiesSize;
    int32 MinAlignment;
};

class RC_API UScriptStruct : public UStruct
{
public:
    using UStruct::UStruct;
};

class RC_API UClass : public UStruct
{
public:
    // An object of this class holds its values after the object header.
    UClass(UClass* metaClass, FName name, UStruct* super);
};

class RC_API UFunction : public UStruct
{
public:
    using UStruct::UStruct;
    int32 GetParmsSize() const { return GetPropertiesSize(); }
};
} // namespace RC::Unreal
