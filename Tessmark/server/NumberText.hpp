#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// Numbers in configuration and request text, read exactly as the C runtime functions that clients
// and operators know them from would read them.

// atoi as the Windows C runtime computes it: leading white space, one optional sign, decimal digits
// up to the first other character; 0 when no digit follows; clamped to the 32-bit range.
std::int32_t ReadWindowsAtoi(std::string_view text);

// strtoull with base 10: leading white space, one optional sign (a minus negates modulo 2^64), decimal
// digits up to the first other character. Empty when no digit is taken or the value exceeds 64 bits.
std::optional<std::uint64_t> ReadUnsignedDecimal(std::string_view text);
