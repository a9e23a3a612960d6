#pragma once

#include <cstdint>
#include <string_view>

#include "catalogue/KyFile.h"
#include "support/KyDateTime.h"
#include "support/KyTextOrder.h"

namespace vexa
{

// Comparators of the sort orders: negative puts aItem1 first, positive aItem2, 0 when they tie.
// Texts compare as CompareText does.
int SortByName(const TKyFile* aItem1, const TKyFile* aItem2) noexcept;
int SortByNameR(const TKyFile* aItem1, const TKyFile* aItem2) noexcept;
// aNow is the one reference time of the whole sort: entries dated after it rank as older than all others.
int SortByDate(const TKyFile* aItem1, const TKyFile* aItem2, TDateTime aNow) noexcept;
int SortByDateR(const TKyFile* aItem1, const TKyFile* aItem2, TDateTime aNow) noexcept;
int SortBySize(const TKyFile* aItem1, const TKyFile* aItem2) noexcept;
int SortBySizeR(const TKyFile* aItem1, const TKyFile* aItem2) noexcept;
int SortByExt(const TKyFile* aItem1, const TKyFile* aItem2) noexcept;
int SortByExtR(const TKyFile* aItem1, const TKyFile* aItem2) noexcept;
int SortByFolder(const TKyFile* aItem1, const TKyFile* aItem2);
int SortByFolderR(const TKyFile* aItem1, const TKyFile* aItem2);
int SortByCount(const TKyFile* aItem1, const TKyFile* aItem2) noexcept;
int SortByCountR(const TKyFile* aItem1, const TKyFile* aItem2) noexcept;
int SortByPath(const TKyFile* aItem1, const TKyFile* aItem2);
int SortByPathR(const TKyFile* aItem1, const TKyFile* aItem2);
int SortByRevPath(const TKyFile* aItem1, const TKyFile* aItem2);
int SortByRevPathR(const TKyFile* aItem1, const TKyFile* aItem2);

} // namespace vexa
