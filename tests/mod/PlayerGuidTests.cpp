#include <mod/PlayerGuid.hpp>

#include <Unreal/CoreTypes.hpp>

#include <gtest/gtest.h>

#include <ostream>

namespace
{
struct GuidText
{
    RC::Unreal::FGuid guid;
    const char* text;
};

void PrintTo(const GuidText& param, std::ostream* out)
{
    *out << param.text;
}

class FormatGuidText : public testing::TestWithParam<GuidText>
{
};

TEST_P(FormatGuidText, WritesTheFourWordsAsUpperCaseHexInMemoryOrder)
{
    const auto& [guid, text] = GetParam();
    EXPECT_EQ(FormatGuid(guid.A, guid.B, guid.C, guid.D), text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormatGuidText,
    testing::Values(GuidText{{0, 0, 0, 0}, "00000000000000000000000000000000"},
                    GuidText{{0x01234567, 0x89ABCDEF, 0x0000000F, 0xF0000000}, "0123456789ABCDEF0000000FF0000000"},
                    GuidText{{0xFFFFFFFF, 0x00010000, 0x0000FFFF, 0x0000000A}, "FFFFFFFF000100000000FFFF0000000A"}));
} // namespace
