/*
 * Tests the little-endian byte streams and the text framing built on them. SetTextStream writes a
 * 32-bit byte count followed by the UTF-16LE units, and GetTextStream reads that format back,
 * refusing any count that is negative or larger than what remains. A read stream never moves past
 * its end, and once a read fails, every later read fails too. A write stream can hand its buffered
 * bytes to a sink, keeping their order, and stops passing on bytes once the sink refuses them.
 */
#include <cstdint>
#include <span>
#include <vector>

#include <gtest/gtest.h>

#include "support/KestrinUtil.h"
#include "support/KyStream.h"

namespace vexa::testing
{
namespace
{

using Bytes = std::vector<std::uint8_t>;

TEST(StreamText, WritesByteCountThenLittleEndianUnits)
{
    struct Case {
        std::u16string Text;
        Bytes Expected;
    };
    // "abc" is 3 units, or 6 bytes, so the count is 6. Empty text is only a zero count. A single
    // non-ASCII unit is written low byte first.
    const Case cases[] = {
        {u"abc", {0x06, 0, 0, 0, 0x61, 0, 0x62, 0, 0x63, 0}},
        {u"", {0, 0, 0, 0}},
        {u"日", {0x02, 0, 0, 0, 0xE5, 0x65}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Text.begin(), c.Text.end()));
        TKyWriteStream out;
        SetTextStream(out, c.Text);
        EXPECT_EQ(out.Bytes(), c.Expected);
        TKyReadStream in(out.Bytes());
        // The target starts out non-empty, so a read that appended instead of replacing would fail
        // the check.
        std::u16string back = u"previous";
        ASSERT_TRUE(GetTextStream(in, back));
        EXPECT_EQ(back, c.Text);
        // Nothing is left, so the read took exactly the 4 count bytes plus the bytes the count
        // announced.
        EXPECT_EQ(in.Remaining(), 0u);
    }
}

TEST(StreamText, RefusesNegativeAndOverlongCounts)
{
    const Bytes cases[] = {
        {0xFE, 0xFF, 0xFF, 0xFF}, // -2
        {0x06, 0, 0, 0, 0x61, 0}, // announces 3 units, holds 1
        {0x02, 0, 0}, // the count itself is cut
    };
    for (const Bytes& bytes : cases) {
        TKyReadStream in(bytes);
        std::u16string text;
        EXPECT_FALSE(GetTextStream(in, text));
    }
}

TEST(StreamText, OddCountConsumesTheStrayByte)
{
    // The count of 3 covers one whole unit, 'a', plus the stray byte 0x7A. The next four bytes, 9,
    // 0, 0, 0, can only be read as 9 if that stray byte was consumed.
    const Bytes bytes = {0x03, 0, 0, 0, 0x61, 0, 0x7A, 0x09, 0, 0, 0};
    TKyReadStream in(bytes);
    std::u16string text;
    ASSERT_TRUE(GetTextStream(in, text));
    EXPECT_EQ(text, u"a");
    std::int32_t next = 0;
    ASSERT_TRUE(in.ReadI32(next));
    EXPECT_EQ(next, 9);
}

TEST(ReadStream, NeverReadsPastTheEndAndStaysFailed)
{
    const Bytes bytes = {1, 2, 3};
    TKyReadStream in(bytes);
    std::int32_t value = 0;
    // Three bytes are too few for a 32-bit value.
    EXPECT_FALSE(in.ReadI32(value));
    EXPECT_TRUE(in.Failed());
    std::uint8_t byte = 0;
    EXPECT_FALSE(in.ReadU8(byte)); // a failed stream reads nothing more
    // The position stays 0: the failed ReadI32 consumed nothing, and the later ReadU8 is refused
    // even though one byte would fit.
    EXPECT_EQ(in.Position(), 0u);
}

TEST(WriteStream, NumbersAreLittleEndian)
{
    TKyWriteStream out;
    out.WriteI32(-1);
    out.WriteI64(0x0102030405060708);
    out.WriteDouble(1.0);
    // -1 becomes four 0xFF bytes, the 64-bit value is written lowest byte first, and 1.0 is the
    // double 0x3FF0000000000000 in little-endian order.
    const Bytes expected = {0xFF, 0xFF, 0xFF, 0xFF, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
    EXPECT_EQ(out.Bytes(), expected);
    TKyReadStream in(out.Bytes());
    std::int32_t i32 = 0;
    std::int64_t i64 = 0;
    double real = 0;
    ASSERT_TRUE(in.ReadI32(i32) && in.ReadI64(i64) && in.ReadDouble(real));
    EXPECT_EQ(i32, -1);
    EXPECT_EQ(i64, 0x0102030405060708);
    EXPECT_EQ(real, 1.0);
}

TEST(WriteStream, SinkGetsEveryByteInOrderAndNothingAfterItFails)
{
    std::vector<Bytes> calls;
    bool accept = true;
    TKyWriteStream out;
    // With 4 passed here, two buffered bytes are not flushed by FlushIfFull, but four bytes are.
    out.SetSink(
        [&](std::span<const std::uint8_t> aBytes) {
            calls.emplace_back(aBytes.begin(), aBytes.end());
            return accept;
        },
        4);
    out.WriteU8(1);
    out.WriteU8(2);
    out.FlushIfFull(); // two bytes stay
    EXPECT_TRUE(calls.empty());
    const std::uint8_t large[] = {3, 4, 5, 6, 7};
    out.WriteBytes(large, sizeof large); // the two before it go first
    out.WriteI32(0x0B0A0908);
    out.FlushIfFull();
    out.WriteU8(12);
    // Bytes() holds only what has not been handed to the sink yet.
    EXPECT_EQ(out.Bytes(), (Bytes{12}));
    ASSERT_TRUE(out.Flush());
    EXPECT_EQ(calls, (std::vector<Bytes>{{1, 2}, {3, 4, 5, 6, 7}, {8, 9, 10, 11}, {12}}));

    accept = false;
    out.WriteI32(0);
    EXPECT_FALSE(out.Flush());
    out.WriteI32(0);
    EXPECT_FALSE(out.Flush());
    // The first refused Flush makes the fifth sink call. The second Flush returns false without
    // calling the sink again.
    EXPECT_EQ(calls.size(), 5u);
}

} // namespace
} // namespace vexa::testing
