#pragma once

namespace vexa::ResultListTexts
{

// What the result list tells the user.
inline constexpr char16_t kOpenTitle[] = u"開く";
inline constexpr char16_t kOpenFailed[] = u"「%1」を開けませんでした。";

} // namespace vexa::ResultListTexts
