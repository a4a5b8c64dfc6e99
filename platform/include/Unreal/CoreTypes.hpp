#pragma once

#include <PlatformApi.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace RC::Unreal
{
using uint8 = std::uint8_t;
using int32 = std::int32_t;
using uint32 = std::uint32_t;
using int64 = std::int64_t;
using uint64 = std::uint64_t;

// The running engine's version; it decides the layout of vectors.
struct RC_API Version
{
    static int Major;
    static int Minor;
};

// The engine's allocator. Realloc keeps the old block valid when it fails.
struct RC_API FMemory
{
    static void* Malloc(uint64 size, uint32 alignment = 8);
    static void* Realloc(void* block, uint64 size, uint32 alignment = 8);
    static void Free(void* block);
};

// Engine array layout: element pointer, count, capacity.
template <typename T>
struct TArray
{
    T* Data{nullptr};
    int32 ArrayNum{0};
    int32 ArrayMax{0};
};
static_assert(sizeof(TArray<int>) == 16);

struct FGuid
{
    uint32 A{0};
    uint32 B{0};
    uint32 C{0};
    uint32 D{0};
};
static_assert(sizeof(FGuid) == 16);

// Object pointer wrapper; its first word is the pointer.
template <typename T>
struct TObjectPtr
{
    T* Object{nullptr};
    T* Get() const { return Object; }
    operator T*() const { return Object; }
    TObjectPtr& operator=(T* object)
    {
        Object = object;
        return *this;
    }
};

// A name is an index into the process-wide name table, 8 bytes in memory.
class RC_API FName
{
public:
    FName() = default;
    explicit FName(std::wstring_view text);
    std::wstring ToString() const;
    bool operator==(const FName&) const = default;

private:
    uint32 ComparisonIndex{0};
    uint32 Number{0};
};
static_assert(sizeof(FName) == 8);

// Engine string: pointer to zero-terminated UTF-16 units (null when empty), then the
// unit count including the terminator, then the capacity.
class RC_API FString
{
public:
    FString() = default;
    explicit FString(const wchar_t* text);
    explicit FString(std::wstring_view text);
    FString(const FString& other);
    FString& operator=(const FString& other);
    ~FString();

    // The characters, or null when the string has no storage.
    const wchar_t* GetCharArray() const { return Data; }
    // Characters before the terminator.
    int32 Len() const { return ArrayNum > 0 ? ArrayNum - 1 : 0; }
    // Replaces the contents; an empty view still allocates the terminator.
    void Assign(std::wstring_view text);
    // Releases the storage, leaving the null pointer.
    void Reset();

    static const wchar_t* GetEmptyString();

private:
    wchar_t* Data{nullptr};
    int32 ArrayNum{0};
    int32 ArrayMax{0};
};
static_assert(sizeof(FString) == 16);
} // namespace RC::Unreal
