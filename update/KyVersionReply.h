#pragma once

namespace vexa
{
} // namespace vexa
