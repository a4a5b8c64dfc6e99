#pragma once

#include <Unreal/CoreTypes.hpp>

namespace RC::Unreal
{
// One bit per field class, at the engine's own values; a class's cast flags hold its own bit and
// those of the classes above it.
enum EClassCastFlags : uint64
{
    CASTCLASS_None = 0,
    CASTCLASS_FByteProperty = 0x0000'0000'0000'0040,
    CASTCLASS_FIntProperty = 0x0000'0000'0000'0080,
    CASTCLASS_FFloatProperty = 0x0000'0000'0000'0100,
    CASTCLASS_FUInt64Property = 0x0000'0000'0000'0200,
    CASTCLASS_FUInt32Property = 0x0000'0000'0000'0800,
    CASTCLASS_FNameProperty = 0x0000'0000'0000'2000,
    CASTCLASS_FStrProperty = 0x0000'0000'0000'4000,
    CASTCLASS_FProperty = 0x0000'0000'0000'8000,
    CASTCLASS_FObjectProperty = 0x0000'0000'0001'0000,
    CASTCLASS_FBoolProperty = 0x0000'0000'0002'0000,
    CASTCLASS_FStructProperty = 0x0000'0000'0010'0000,
    CASTCLASS_FArrayProperty = 0x0000'0000'0020'0000,
    CASTCLASS_FInt64Property = 0x0000'0000'0040'0000,
    CASTCLASS_FNumericProperty = 0x0000'0000'0100'0000,
    CASTCLASS_FDoubleProperty = 0x0000'0001'0000'0000,
    CASTCLASS_FEnumProperty = 0x0001'0000'0000'0000,
};

// The class of a field: what kind of value it describes.
class RC_API FFieldClass
{
public:
    FFieldClass(const wchar_t* name, uint64 id, const FFieldClass* super);
    FFieldClass(const FFieldClass&) = delete;
    FFieldClass& operator=(const FFieldClass&) = delete;

    FName GetFName() const { return Name; }
    uint64 GetId() const { return Id; }
    uint64 GetCastFlags() const { return CastFlags; }
    const FFieldClass* GetSuperClass() const { return SuperClass; }
    bool HasAnyCastFlags(uint64 flags) const { return (CastFlags & flags) != 0; }
    bool HasAllCastFlags(uint64 flags) const { return (CastFlags & flags) == flags; }
    bool IsChildOf(const FFieldClass* other) const { return other != nullptr && HasAnyCastFlags(other->Id); }

private:
    FName Name;
    uint64 Id;
    uint64 CastFlags;
    const FFieldClass* SuperClass;
};

// A reflected field; its class is fixed by the C++ type that defined it.
class RC_API FField
{
public:
    FField(const FField&) = delete;
    FField& operator=(const FField&) = delete;
    virtual ~FField();

    const FFieldClass* GetClass() const { return ClassPrivate; }

    template <typename FieldType>
    bool IsA() const
    {
        return ClassPrivate->HasAnyCastFlags(FieldType::StaticClassCastFlags());
    }

protected:
    explicit FField(const FFieldClass& fieldClass) : ClassPrivate(&fieldClass) {}

private:
    const FFieldClass* ClassPrivate;
};

// The field as FieldType, or null when it is null or of another kind.
template <typename FieldType>
FieldType* CastField(FField* field)
{
    return field != nullptr && field->IsA<FieldType>() ? static_cast<FieldType*>(field) : nullptr;
}

template <typename FieldType>
const FieldType* CastField(const FField* field)
{
    return field != nullptr && field->IsA<FieldType>() ? static_cast<const FieldType*>(field) : nullptr;
}
} // namespace RC::Unreal
