#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vexa
{

// A search's marks (one byte each, 0 or not) packed a bit each, with a summary bit for every 64 of them that says
// whether any is set. A walk over an order of millions of entries tests one mark per entry at scattered places:
// as bytes the marks would be read from memory, packed they mostly stay in the cache, and where marks are few the
// summary, small enough for the nearest cache, answers for most entries alone.
class TKyMarkBits final
{
public:
    // The marks in [aFirst, aLast) of aMarks; every mark outside that run must be 0.
    TKyMarkBits(const std::uint8_t* aMarks, std::size_t aSize, std::size_t aFirst, std::size_t aLast)
        : fBits((aSize + 63) / 64, 0)
        , fSummary((fBits.size() + 63) / 64, 0)
    {
        const std::size_t lastWord = (aLast + 63) / 64;
        for (std::size_t word = aFirst / 64; word < lastWord; ++word) {
            const std::size_t at = word * 64;
            const std::uint64_t bits = at + 64 <= aSize ? Pack64(aMarks + at) : PackTail(aMarks + at, aSize - at);
            fBits[word] = bits;
            fSummary[word / 64] |= std::uint64_t(bits != 0) << (word % 64);
            fCount += static_cast<std::size_t>(std::popcount(bits));
        }
    }

    std::size_t Count() const noexcept { return fCount; }
    bool Test(std::uint32_t aPlace) const noexcept { return ((fBits[aPlace / 64] >> (aPlace % 64)) & 1) != 0; }
    // The same, looking at the summary first: cheaper while most summary bits are 0.
    bool TestNearMarks(std::uint32_t aPlace) const noexcept
    {
        return ((fSummary[aPlace / 4096] >> (aPlace / 64 % 64)) & 1) != 0 && Test(aPlace);
    }
    // Whether TestNearMarks pays: the marks are few enough that most blocks of 64 hold none.
    bool Sparse() const noexcept { return fCount * 8 < fBits.size(); }

private:
    static std::uint64_t Pack64(const std::uint8_t* aAt) noexcept
    {
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        std::uint64_t bits = 0;
        for (int part = 0; part < 4; ++part) {
            const __m128i marks = _mm_loadu_si128(reinterpret_cast<const __m128i*>(aAt + 16 * part));
            const auto unset = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(marks, zero)));
            bits |= static_cast<std::uint64_t>(~unset & 0xFFFFu) << (16 * part);
        }
        return bits;
#else
        return PackTail(aAt, 64);
#endif
    }
    static std::uint64_t PackTail(const std::uint8_t* aAt, std::size_t aCount) noexcept
    {
        std::uint64_t bits = 0;
        for (std::size_t i = 0; i < aCount; ++i)
            bits |= std::uint64_t(aAt[i] != 0) << i;
        return bits;
    }

    std::vector<std::uint64_t> fBits; // place p in bit p % 64 of word p / 64
    std::vector<std::uint64_t> fSummary; // bit w % 64 of word w / 64: whether word w of fBits has a bit set
    std::size_t fCount = 0;
};

} // namespace vexa
