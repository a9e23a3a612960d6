/*
 * Returns the build's VEXA_VERSION_TEXT as a UTF-16 view of static storage.
 */
#include "update/KyBuildVersion.h"

namespace vexa
{

namespace
{

constexpr std::u16string_view kBuildVersion = u"" VEXA_VERSION_TEXT;

} // namespace

std::u16string_view KyBuildVersion() noexcept
{
    return kBuildVersion;
}

} // namespace vexa
