#pragma once

#include <cstring>

namespace RC::Detail
{
// Values may lie at any address a caller hands in, so they are copied rather than dereferenced.
template <typename T>
T Load(const void* address)
{
    T value;
    std::memcpy(&value, address, sizeof(T));
    return value;
}

template <typename T>
void Store(void* address, const T& value)
{
    std::memcpy(address, &value, sizeof(T));
}
} // namespace RC::Detail
