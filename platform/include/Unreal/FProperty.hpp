#pragma once

#include <Unreal/CoreTypes.hpp>
#include <Unreal/FField.hpp>
#include <Unreal/UObject.hpp>

namespace RC::Unreal
{
// Declares the field class of a property type and the cast flag that IsA and CastField test.
#define RC_STANDIN_FIELD_CLASS(ClassName)                                                                          \
    static const FFieldClass& StaticClass();                                                                       \
    static constexpr uint64 StaticClassCastFlags() { return CASTCLASS_##ClassName; }

// A reflected value: where it lies in its container and how large it is.
class RC_API FProperty : public FField
{
public:
    RC_STANDIN_FIELD_CLASS(FProperty)
    ~FProperty() override;

    const std::wstring& GetName() const { return Name; }
    int32 GetOffset_Internal() const { return Offset_Internal; }
    int32 GetElementSize() const { return ElementSize; }
    int32 GetMinAlignment() const { return Alignment; }
    void SetOffset_Internal(int32 offset) { Offset_Internal = offset; }

    // Writes the value's text form into valueText.
    virtual void ExportTextItem(FString& valueText, const void* propertyValue, const void* defaultValue,
                                UObject* parent, int32 portFlags, UObject* exportRootScope) const = 0;

protected:
    // fieldClass: the class of the derived type, which says what kind of value this is.
    FProperty(const FFieldClass& fieldClass, std::wstring_view name, int32 elementSize, int32 alignment);

private:
    std::wstring Name;
    int32 Offset_Internal{0};
    int32 ElementSize;
    int32 Alignment;
};

// A number of one fixed width: the integers and the floating-point values.
class RC_API FNumericProperty : public FProperty
{
public:
    RC_STANDIN_FIELD_CLASS(FNumericProperty)

protected:
    using FProperty::FProperty;
};

#define RC_STANDIN_SIMPLE_PROPERTY(ClassName, Base)                                                                \
    class RC_API ClassName : public Base                                                                           \
    {                                                                                                              \
    public:                                                                                                        \
        RC_STANDIN_FIELD_CLASS(ClassName)                                                                          \
        explicit ClassName(std::wstring_view name);                                                                \
        void ExportTextItem(FString& valueText, const void* propertyValue, const void* defaultValue,              \
                            UObject* parent, int32 portFlags, UObject* exportRootScope) const override;            \
    };

RC_STANDIN_SIMPLE_PROPERTY(FBoolProperty, FProperty)          // one byte, non-zero is true
RC_STANDIN_SIMPLE_PROPERTY(FByteProperty, FNumericProperty)   // uint8
RC_STANDIN_SIMPLE_PROPERTY(FIntProperty, FNumericProperty)    // int32
RC_STANDIN_SIMPLE_PROPERTY(FInt64Property, FNumericProperty)  // int64
RC_STANDIN_SIMPLE_PROPERTY(FUInt32Property, FNumericProperty) // uint32
RC_STANDIN_SIMPLE_PROPERTY(FUInt64Property, FNumericProperty) // uint64
RC_STANDIN_SIMPLE_PROPERTY(FFloatProperty, FNumericProperty)  // float
RC_STANDIN_SIMPLE_PROPERTY(FDoubleProperty, FNumericProperty) // double
RC_STANDIN_SIMPLE_PROPERTY(FNameProperty, FProperty)          // FName
RC_STANDIN_SIMPLE_PROPERTY(FStrProperty, FProperty)           // FString
RC_STANDIN_SIMPLE_PROPERTY(FObjectProperty, FProperty)        // UObject*
#undef RC_STANDIN_SIMPLE_PROPERTY

// An enumeration (an enum class of any underlying type), held as its underlying number: the value
// is the underlying property's, of its size and at the same address.
class RC_API FEnumProperty : public FProperty
{
public:
    RC_STANDIN_FIELD_CLASS(FEnumProperty)
    // underlying: not null; it describes the value at offset 0.
    FEnumProperty(std::wstring_view name, std::unique_ptr<FNumericProperty> underlying);
    ~FEnumProperty() override;
    FNumericProperty* GetUnderlyingProperty() const { return UnderlyingProp.get(); }
    // The number's text: the stand-in knows no enumerator names.
    void ExportTextItem(FString& valueText, const void* propertyValue, const void* defaultValue, UObject* parent,
                        int32 portFlags, UObject* exportRootScope) const override;

private:
    std::unique_ptr<FNumericProperty> UnderlyingProp;
};

class RC_API FStructProperty : public FProperty
{
public:
    RC_STANDIN_FIELD_CLASS(FStructProperty)
    FStructProperty(std::wstring_view name, UScriptStruct* structType);
    // First word: the struct type, or null.
    TObjectPtr<UScriptStruct>& GetStruct() { return Struct; }
    const TObjectPtr<UScriptStruct>& GetStruct() const { return Struct; }
    void ExportTextItem(FString& valueText, const void* propertyValue, const void* defaultValue, UObject* parent,
                        int32 portFlags, UObject* exportRootScope) const override;

private:
    TObjectPtr<UScriptStruct> Struct;
};

class RC_API FArrayProperty : public FProperty
{
public:
    RC_STANDIN_FIELD_CLASS(FArrayProperty)
    // The inner property describes one element: offset 0, element size the stride. An array may
    // have none, as a broken engine type might.
    FArrayProperty(std::wstring_view name, std::unique_ptr<FProperty> inner);
    ~FArrayProperty() override;
    FProperty*& GetInner() { return Inner; }
    FProperty* GetInner() const { return Inner; }
    void ExportTextItem(FString& valueText, const void* propertyValue, const void* defaultValue, UObject* parent,
                        int32 portFlags, UObject* exportRootScope) const override;

private:
    std::unique_ptr<FProperty> OwnedInner;
    FProperty* Inner;
};
#undef RC_STANDIN_FIELD_CLASS
} // namespace RC::Unreal
