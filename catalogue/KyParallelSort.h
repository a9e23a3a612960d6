#pragma once

#include <algorithm>
#include <thread>
#include <vector>

namespace vexa
{

// std::sort, on two threads for large inputs: each half is sorted on its own core, then the halves are merged.
template<typename T, typename Less>
void ParallelSort(std::vector<T>& aItems, Less aLess)
{
    constexpr std::size_t kParallelFrom = 1 << 15;
    if (aItems.size() < kParallelFrom || std::thread::hardware_concurrency() < 2) {
        std::sort(aItems.begin(), aItems.end(), aLess);
        return;
    }
    const auto middle = aItems.begin() + static_cast<std::ptrdiff_t>(aItems.size() / 2);
    {
        std::jthread firstHalf([&] {
            std::sort(aItems.begin(), middle, aLess);
        });
        std::sort(middle, aItems.end(), aLess);
    }
    std::inplace_merge(aItems.begin(), middle, aItems.end(), aLess);
}

} // namespace vexa
