/*
 * Carries out the byte streams. The writer appends every number little-endian to fBuffer and, with
 * a sink set, hands the gathered bytes over in chunks; once a sink call fails, ToSink makes no
 * more calls and Flush reports the failure. The reader gives out bytes only through Take, which
 * checks each size against what remains and, once failed, refuses every later read, so a caller
 * can chain reads and check the result at the end.
 */
#include "support/KyStream.h"

#include <bit>
#include <cstring>

#include "support/KyLittleEndian.h"

namespace vexa
{

namespace
{

template<typename T>
void AppendLittleEndian(std::vector<std::uint8_t>& aBuffer, T aValue)
{
    const std::size_t start = aBuffer.size();
    // The buffer grows first, and the value is then stored in place in its new tail.
    aBuffer.resize(start + sizeof(T));
    StoreLittleEndian(aBuffer.data() + start, aValue);
}

} // namespace

void TKyWriteStream::WriteU16(std::uint16_t aValue)
{
    AppendLittleEndian(fBuffer, aValue);
}
void TKyWriteStream::WriteI32(std::int32_t aValue)
{
    // Cast to unsigned, so a negative value goes out as its two's-complement bits: -1 becomes FF
    // FF FF FF.
    AppendLittleEndian(fBuffer, static_cast<std::uint32_t>(aValue));
}
void TKyWriteStream::WriteU32(std::uint32_t aValue)
{
    AppendLittleEndian(fBuffer, aValue);
}
void TKyWriteStream::WriteI64(std::int64_t aValue)
{
    AppendLittleEndian(fBuffer, static_cast<std::uint64_t>(aValue));
}
void TKyWriteStream::WriteDouble(double aValue)
{
    // The double's bit pattern is written as a 64-bit integer and read back the same way in
    // ReadDouble.
    AppendLittleEndian(fBuffer, std::bit_cast<std::uint64_t>(aValue));
}

void TKyWriteStream::WriteBytes(const void* aData, std::size_t aSize)
{
    const auto* bytes = static_cast<const std::uint8_t*>(aData);
    // What is buffered goes to the sink first, so the bytes reach it in the order they were
    // written.
    if (fSink && aSize >= fChunk) {
        // Large pieces skip the copy.
        ToSink(fBuffer);
        fBuffer.clear();
        ToSink({bytes, aSize});
        return;
    }
    fBuffer.insert(fBuffer.end(), bytes, bytes + aSize);
}

void TKyWriteStream::SetSink(std::function<bool(std::span<const std::uint8_t>)> aSink, std::size_t aChunk)
{
    fSink = std::move(aSink);
    fChunk = aChunk;
    // A new sink starts with no failure on record.
    fSinkFailed = false;
}

void TKyWriteStream::ToSink(std::span<const std::uint8_t> aBytes)
{
    // An empty span makes no call, so a Flush with nothing gathered does not reach the sink.
    if (!fSinkFailed && !aBytes.empty())
        fSinkFailed = !fSink(aBytes);
}

void TKyWriteStream::FlushIfFull()
{
    if (fSink && fBuffer.size() >= fChunk) {
        ToSink(fBuffer);
        fBuffer.clear();
    }
}

bool TKyWriteStream::Flush()
{
    if (fSink) {
        ToSink(fBuffer);
        fBuffer.clear();
    }
    return !fSinkFailed;
}

std::uint8_t* TKyWriteStream::Append(std::size_t aSize)
{
    const std::size_t start = fBuffer.size();
    // The pointer stays valid only until the next write that grows fBuffer, since resize may move
    // the storage.
    fBuffer.resize(start + aSize);
    return fBuffer.data() + start;
}

void TKyWriteStream::WriteUtf16(std::u16string_view aText)
{
    const std::size_t start = fBuffer.size();
    // Two bytes for each unit, low byte first: u'A' becomes 41 00.
    fBuffer.resize(start + 2 * aText.size());
    std::uint8_t* out = fBuffer.data() + start;
    for (const char16_t unit : aText) {
        *out++ = static_cast<std::uint8_t>(unit);
        *out++ = static_cast<std::uint8_t>(unit >> 8);
    }
}

bool TKyReadStream::Take(std::size_t aSize, const std::uint8_t*& aStart) noexcept
{
    // Comparing with Remaining instead of adding to fPosition cannot overflow; a stream that has
    // failed keeps failing, even for size 0.
    if (fFailed || aSize > Remaining()) {
        fFailed = true;
        return false;
    }
    // On failure aStart is left as it was.
    aStart = fData.data() + fPosition;
    fPosition += aSize;
    return true;
}

bool TKyReadStream::ReadU8(std::uint8_t& aValue) noexcept
{
    const std::uint8_t* p = nullptr;
    if (!Take(1, p))
        return false;
    aValue = *p;
    return true;
}

bool TKyReadStream::ReadBool(bool& aValue) noexcept
{
    std::uint8_t byte = 0;
    if (!ReadU8(byte))
        return false;
    aValue = byte != 0;
    return true;
}

bool TKyReadStream::ReadU16(std::uint16_t& aValue) noexcept
{
    const std::uint8_t* p = nullptr;
    if (!Take(2, p))
        return false;
    aValue = LoadLittleEndian<std::uint16_t>(p);
    return true;
}

bool TKyReadStream::ReadU32(std::uint32_t& aValue) noexcept
{
    const std::uint8_t* p = nullptr;
    if (!Take(4, p))
        return false;
    aValue = LoadLittleEndian<std::uint32_t>(p);
    return true;
}

bool TKyReadStream::ReadI32(std::int32_t& aValue) noexcept
{
    std::uint32_t raw = 0;
    if (!ReadU32(raw))
        return false;
    // 0xFFFFFFFF reads back as -1.
    aValue = static_cast<std::int32_t>(raw);
    return true;
}

bool TKyReadStream::ReadI64(std::int64_t& aValue) noexcept
{
    const std::uint8_t* p = nullptr;
    if (!Take(8, p))
        return false;
    aValue = static_cast<std::int64_t>(LoadLittleEndian<std::uint64_t>(p));
    return true;
}

bool TKyReadStream::ReadDouble(double& aValue) noexcept
{
    const std::uint8_t* p = nullptr;
    if (!Take(8, p))
        return false;
    aValue = std::bit_cast<double>(LoadLittleEndian<std::uint64_t>(p));
    return true;
}

bool TKyReadStream::ReadBytes(void* aData, std::size_t aSize) noexcept
{
    const std::uint8_t* p = nullptr;
    if (!Take(aSize, p))
        return false;
    // memcpy is skipped for size 0, so aData may be null for an empty read.
    if (aSize != 0)
        std::memcpy(aData, p, aSize);
    return true;
}

bool TKyReadStream::Skip(std::size_t aSize) noexcept
{
    const std::uint8_t* p = nullptr;
    return Take(aSize, p);
}

} // namespace vexa
