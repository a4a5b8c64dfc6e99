#pragma once

#include <Unreal/CoreTypes.hpp>
#include <Unreal/UObject.hpp>

namespace RC::Unreal
{
// A reflected value: where it lies in its container and how large it is.
class RC_API FProperty
{
public:
    FProperty(std::wstring_view name, int32 elementSize, int32 alignment);
    FProperty(const FProperty&) = delete;
    FProperty& operator=(const FProperty&) = delete;
    virtual ~FProperty();

    const std::wstring& GetName() const { return Name; }
    int32 GetOffset_Internal() const { return Offset_Internal; }
    int32 GetElementSize() const { return ElementSize; }
    int32 GetMinAlignment() const { return Alignment; }
    void SetOffset_Internal(int32 offset) { Offset_Internal = offset; }

    // Writes the value's text form into valueText.
    virtual void ExportTextItem(FString& valueText, const void* propertyValue, const void* defaultValue,
                                UObject* parent, int32 portFlags, UObject* exportRootScope) const = 0;

private:
    std::wstring Name;
    int32 Offset_Internal{0};
    int32 ElementSize;
    int32 Alignment;
};

#define RC_STANDIN_SIMPLE_PROPERTY(ClassName)                                                                      \
    class RC_API ClassName : public FProperty                                                                      \
    {                                                                                                              \
    public:                                                                                                        \
        explicit ClassName(std::wstring_view name);                                                                \
        void ExportTextItem(FString& valueText, const void* propertyValue, const void* defaultValue,              \
                            UObject* parent, int32 portFlags, UObject* exportRootScope) const override;            \
    };

RC_STANDIN_SIMPLE_PROPERTY(FBoolProperty)   // one byte, non-zero is true
RC_STANDIN_SIMPLE_PROPERTY(FByteProperty)   // uint8
RC_STANDIN_SIMPLE_PROPERTY(FIntProperty)    // int32
RC_STANDIN_SIMPLE_PROPERTY(FInt64Property)  // int64
RC_STANDIN_SIMPLE_PROPERTY(FUInt32Property) // uint32
RC_STANDIN_SIMPLE_PROPERTY(FFloatProperty)  // float
RC_STANDIN_SIMPLE_PROPERTY(FDoubleProperty) // double
RC_STANDIN_SIMPLE_PROPERTY(FNameProperty)   // FName
RC_STANDIN_SIMPLE_PROPERTY(FStrProperty)    // FString
RC_STANDIN_SIMPLE_PROPERTY(FObjectProperty) // UObject*
#undef RC_STANDIN_SIMPLE_PROPERTY

class RC_API FStructProperty : public FProperty
{
public:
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
    // The inner property describes one element: offset 0, element size the stride.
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
} // namespace RC::Unreal
