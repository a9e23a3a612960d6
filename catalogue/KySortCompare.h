#pragma once

#include <cstdint>
#include <string_view>

#include "catalogue/KyDateTime.h"
#include "catalogue/KyFile.h"

namespace vexa
{

// Comparators of the sort orders: negative puts aItem1 first, positive aItem2, 0 when they tie.
// Texts compare ordinally by UTF-16 unit with ASCII a to z folded to upper case.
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

int DoubleDif(double aValue1, double aValue2) noexcept;
int Int64Dif(std::int64_t aValue1, std::int64_t aValue2) noexcept;
// Ordinal comparison with ASCII-only case folding; a prefix sorts first.
int CompareText(std::u16string_view aText1, std::u16string_view aText2) noexcept;

} // namespace vexa
