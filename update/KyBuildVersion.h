#pragma once

#include <string_view>

namespace vexa
{

// The version text the build gives the programs, for a program that carries no version block of its own.
std::u16string_view KyBuildVersion() noexcept;

} // namespace vexa
