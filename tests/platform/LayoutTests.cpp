#include <StandIn/LogCapture.hpp>
#include <StandIn/World.hpp>

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using namespace RC;
using namespace RC::Unreal;
using RC::StandIn::World;

template <typename T>
T RawAt(UObject* object, int32 offset)
{
    T value;
    std::memcpy(&value, reinterpret_cast<const uint8*>(object) + offset, sizeof(T));
    return value;
}

int32 OffsetOf(const UStruct* type, const wchar_t* field)
{
    const auto* property = type->FindPropertyInChain(field);
    EXPECT_NE(property, nullptr) << "no field " << StandIn::WideToUtf8Lenient(field);
    return property != nullptr ? property->GetOffset_Internal() : -1;
}

TEST(Layout, ClassFieldsFollowTheHeaderNaturallyAligned)
{
    World world;
    auto* base = world.DefineClass(L"Base", {{L"Flag", L"bool"}, {L"Count", L"int32"}, {L"Tag", L"uint8"},
                                             {L"Big", L"int64"}, {L"Ratio", L"float"}, {L"Label", L"string"}});
    constexpr int32 header = sizeof(UObject);
    EXPECT_EQ(OffsetOf(base, L"Flag"), header);
    EXPECT_EQ(OffsetOf(base, L"Count"), header + 4);
    EXPECT_EQ(OffsetOf(base, L"Tag"), header + 8);
    EXPECT_EQ(OffsetOf(base, L"Big"), header + 16);
    EXPECT_EQ(OffsetOf(base, L"Ratio"), header + 24);
    EXPECT_EQ(OffsetOf(base, L"Label"), header + 32);
    EXPECT_EQ(base->GetPropertiesSize(), header + 48);

    auto* derived = world.DefineClass(L"Derived", {{L"Extra", L"bool"}}, base);
    EXPECT_EQ(OffsetOf(derived, L"Extra"), base->GetPropertiesSize());
    EXPECT_EQ(derived->GetPropertiesSize(), base->GetPropertiesSize() + 8);
}
} // namespace
