/*
 * Computes SHA-256 in one call. Each full 64-byte block of the input goes straight through
 * Compress; then the remaining bytes, the 0x80 marker and the bit length are laid out in a zeroed
 * 128-byte buffer and compressed as one or two more blocks. The eight state words are finally
 * written out big-endian.
 */
#include "thumbnails/KySha256.h"

#include <bit>

namespace vexa
{

namespace
{

constexpr std::array<std::uint32_t, 64> kRound = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// Turns one 64-byte block into 64 message words, the first 16 read big-endian, runs 64 rounds over
// a copy of the state, then adds the result back into aState word by word.
void Compress(std::array<std::uint32_t, 8>& aState, const std::uint8_t* aBlock) noexcept
{
    std::array<std::uint32_t, 64> w{};
    for (int i = 0; i < 16; ++i)
        w[i] = (std::uint32_t{aBlock[4 * i]} << 24) | (std::uint32_t{aBlock[4 * i + 1]} << 16)
            | (std::uint32_t{aBlock[4 * i + 2]} << 8) | aBlock[4 * i + 3];
    for (int i = 16; i < 64; ++i) {
        const std::uint32_t s0 = std::rotr(w[i - 15], 7) ^ std::rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const std::uint32_t s1 = std::rotr(w[i - 2], 17) ^ std::rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    auto [a, b, c, d, e, f, g, h] = aState;
    for (int i = 0; i < 64; ++i) {
        const std::uint32_t t1 =
            h + (std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
        const std::uint32_t t2 =
            (std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    const std::array<std::uint32_t, 8> add = {a, b, c, d, e, f, g, h};
    for (int i = 0; i < 8; ++i)
        aState[i] += add[i];
}

} // namespace

std::array<std::uint8_t, 32> KySha256(std::span<const std::uint8_t> aBytes)
{
    std::array<std::uint32_t, 8> state = {
        0x6a09e667,
        0xbb67ae85,
        0x3c6ef372,
        0xa54ff53a,
        0x510e527f,
        0x9b05688c,
        0x1f83d9ab,
        0x5be0cd19,
    };
    std::size_t at = 0;
    // An empty span skips this loop and leaves all the work to the single padding block.
    for (; at + 64 <= aBytes.size(); at += 64)
        Compress(state, aBytes.data() + at);
    // The tail, the 0x80 marker and the length in bits, big-endian, in one or two final blocks.
    std::array<std::uint8_t, 128> last{};
    const std::size_t tail = aBytes.size() - at;
    for (std::size_t i = 0; i < tail; ++i)
        last[i] = aBytes[at + i];
    // tail is at most 63, so the marker always fits in the first block.
    last[tail] = 0x80;
    // The tail, the marker and the 8-byte length must fit together: a 55-byte tail needs exactly
    // 64 bytes and one block, while a 56-byte tail needs 65 and so two.
    const std::size_t blocks = tail + 9 <= 64 ? 1 : 2;
    const std::uint64_t bits = static_cast<std::uint64_t>(aBytes.size()) * 8;
    // The length fills the last 8 bytes of the final block with its least significant byte last; 3
    // input bytes give 24 in byte 63.
    for (int i = 0; i < 8; ++i)
        last[64 * blocks - 1 - i] = static_cast<std::uint8_t>(bits >> (8 * i));
    for (std::size_t block = 0; block < blocks; ++block)
        Compress(state, last.data() + 64 * block);

    std::array<std::uint8_t, 32> digest{};
    // Each state word is written most significant byte first.
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 4; ++j)
            digest[4 * i + j] = static_cast<std::uint8_t>(state[i] >> (24 - 8 * j));
    return digest;
}

} // namespace vexa
