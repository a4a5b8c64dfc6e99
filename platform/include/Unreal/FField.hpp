#pragma once

#include <Unreal/CoreTypes.hpp>

namespace RC::Unreal
{
// One bit per field class; a class's cast flags hold its own bit and those of the classes above it.
enum EClassCastFlags : uint64
{
    CASTCLASS_None = 0,
    CASTCLASS_FProperty = uint64{1} << 0,
    CASTCLASS_FBoolProperty = uint64{1} << 1,
    CASTCLASS_FByteProperty = uint64{1} << 2,
    CASTCLASS_FIntProperty = uint64{1} << 3,
    CASTCLASS_FInt64Property = uint64{1} << 4,
    CASTCLASS_FUInt32Property = uint64{1} << 5,
    CASTCLASS_FFloatProperty = uint64{1} << 6,
    CASTCLASS_FDoubleProperty = uint64{1} << 7,
    CASTCLASS_FNameProperty = uint64{1} << 8,
    CASTCLASS_FStrProperty = uint64{1} << 9,
    CASTCLASS_FObjectProperty = uint64{1} << 10,
    CASTCLASS_FStructProperty = uint64{1} << 11,
    CASTCLASS_FArrayProperty = uint64{1} << 12,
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
