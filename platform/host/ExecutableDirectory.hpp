#pragma once

#include <filesystem>

namespace Host
{
// The folder of the running program, where the mod and the shipped scenarios lie.
std::filesystem::path ExecutableDirectory();
} // namespace Host
