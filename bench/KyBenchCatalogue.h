#pragma once

#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "catalogue/KyFileTypes.h"
#include "catalogue/scan/KyPosixFileSystem.h"

namespace vexa
{

class TVexaBase;

// The trees and catalogues the benchmarks share. The tree lives at $VEXA_BENCH_TREE (default /tmp/vexa-bench-tree)
// and is generated there when missing; a folder that is not a generated tree is scanned as it is. Smaller sizes
// use sibling folders ("-100000").
inline constexpr std::int64_t kFullSize = 1'000'000; // entries of the tree at $VEXA_BENCH_TREE itself
inline constexpr std::int64_t kQuickSize = 100'000;

// A tree ready to scan.
struct TBenchTree {
    std::string Path;
    std::int64_t Expected = -1; // entries a scan must find; -1 for a tree the generator did not make
};

std::string TreeFolder(std::int64_t aEntries);
// The tree of aEntries entries, generated when missing, made once per size; null with aError set on a failure.
const TBenchTree* Tree(std::int64_t aEntries, std::string& aError);
TKyPosixFileSystem& FileSystem();
// Makes the tree aBase's only search folder.
void AddTreeRoot(TVexaBase& aBase, const TBenchTree& aTree);
// Scans the tree into aBase; false with aError set when the scan did not find the tree's entries.
bool ScanTree(TVexaBase& aBase, const TBenchTree& aTree, std::string& aError);

// Re-sorts the whole catalogue by one column. Each round starts from another order (a user switching columns),
// because a list already in the requested order is not sorted again. Returns the entries sorted.
int SortCatalogue(benchmark::State& aState, const TVexaBase& aBase, TKySortType aSortType, bool aBeginSmall);

void Sizes(benchmark::internal::Benchmark* aBenchmark); // the full and the quick size, in milliseconds

} // namespace vexa
