/*
 * Implements the core engine types over the C allocator. The next n Realloc calls can be made to
 * fail, so that growth failures can be tested. A mutex-guarded, process-wide table interns name
 * texts as indices, with "None" at 0. FString keeps either a null pointer or an FMemory buffer
 * ending in a terminator, and its ArrayNum counts that terminator.
 */
#include <StandIn/World.hpp>
#include <Unreal/CoreTypes.hpp>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace RC
{
namespace
{
// How many upcoming Realloc calls fail; set by FailNextReallocs.
std::atomic<int> FailingReallocs{0};

struct NameTable
{
    std::mutex Mutex;
    // Texts and Indices stay in step, so the text of index i is Texts[i].
    std::vector<std::wstring> Texts{L"None"};
    std::unordered_map<std::wstring, Unreal::uint32> Indices{{L"None", 0}};
};

NameTable& Names()
{
    // A function-local static exists before any FName constructed during static initialization
    // uses it.
    static NameTable table;
    return table;
}
} // namespace

namespace Unreal
{
int Version::Major = 5;
int Version::Minor = 3;

void* FMemory::Malloc(uint64 size, uint32)
{
    // malloc's alignment (16) covers every alignment the engine asks of it here.
    return std::malloc(size == 0 ? 1 : size);
}

void* FMemory::Realloc(void* block, uint64 size, uint32)
{
    // The compare-exchange uses up one pending failure per call, even across threads. On a lost
    // race, pending is reloaded, and the loop stops once it reaches 0. A failure returns null
    // without calling realloc, so the old block stays valid.
    int pending = FailingReallocs.load();
    while (pending > 0)
    {
        if (FailingReallocs.compare_exchange_weak(pending, pending - 1))
        {
            return nullptr;
        }
    }
    // A size of 0 is asked as 1, so a null result always means failure and never a freed block.
    return std::realloc(block, size == 0 ? 1 : size);
}

void FMemory::Free(void* block)
{
    std::free(block);
}

FName::FName(std::wstring_view text)
{
    auto& table = Names();
    std::lock_guard lock(table.Mutex);
    const std::wstring key(text);
    const auto found = table.Indices.find(key);
    if (found != table.Indices.end())
    {
        ComparisonIndex = found->second;
        return;
    }
    // A new text takes the next index; the first text after "None" gets 1.
    ComparisonIndex = static_cast<uint32>(table.Texts.size());
    table.Texts.push_back(key);
    table.Indices.emplace(key, ComparisonIndex);
}

std::wstring FName::ToString() const
{
    auto& table = Names();
    std::lock_guard lock(table.Mutex);
    // An out-of-range index reads as "None" instead of indexing past the table.
    return ComparisonIndex < table.Texts.size() ? table.Texts[ComparisonIndex] : std::wstring(L"None");
}

FString::FString(const wchar_t* text)
{
    Assign(text);
}

FString::FString(std::wstring_view text)
{
    Assign(text);
}

FString::FString(const FString& other)
{
    // A string without storage copies as one without storage, not as an allocated empty string.
    if (other.Data != nullptr)
    {
        Assign(std::wstring_view(other.Data, static_cast<std::size_t>(other.Len())));
    }
}

FString& FString::operator=(const FString& other)
{
    if (this != &other)
    {
        if (other.Data == nullptr)
        {
            Reset();
        }
        else
        {
            Assign(std::wstring_view(other.Data, static_cast<std::size_t>(other.Len())));
        }
    }
    return *this;
}

FString::~FString()
{
    Reset();
}

void FString::Assign(std::wstring_view text)
{
    const auto units = text.size() + 1;
    // The copy is made before Reset, so a failed allocation keeps the old contents. Assigning a
    // view of this string's own Data also works, since it is copied before being freed.
    auto* storage = static_cast<wchar_t*>(FMemory::Malloc(units * sizeof(wchar_t)));
    if (storage == nullptr)
    {
        throw std::bad_alloc();
    }
    if (!text.empty())
    {
        // An empty view may carry a null pointer, which memcpy must not get.
        std::memcpy(storage, text.data(), text.size() * sizeof(wchar_t));
    }
    storage[text.size()] = L'\0';
    Reset();
    Data = storage;
    // For "abc", units is 4, so ArrayNum and ArrayMax are 4 and Len() is 3.
    ArrayNum = static_cast<int32>(units);
    ArrayMax = ArrayNum;
}

void FString::Reset()
{
    FMemory::Free(Data);
    Data = nullptr;
    ArrayNum = 0;
    ArrayMax = 0;
}

const wchar_t* FString::GetEmptyString()
{
    return L"";
}
} // namespace Unreal

namespace StandIn
{
void FailNextReallocs(int n)
{
    // A negative count is stored as 0, which fails no calls.
    FailingReallocs.store(n < 0 ? 0 : n);
}
} // namespace StandIn
} // namespace RC
