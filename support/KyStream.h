#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vexa
{

// An in-memory output stream; every number is written little-endian.
class TKyWriteStream final
{
public:
    void WriteU8(std::uint8_t aValue) { fBuffer.push_back(aValue); }
    void WriteBool(bool aValue) { fBuffer.push_back(aValue ? 1 : 0); }
    void WriteU16(std::uint16_t aValue);
    void WriteI32(std::int32_t aValue);
    void WriteU32(std::uint32_t aValue);
    void WriteI64(std::int64_t aValue);
    void WriteDouble(double aValue);
    void WriteBytes(const void* aData, std::size_t aSize);
    void WriteUtf16(std::u16string_view aText); // the units, little-endian, no count
    void Reserve(std::size_t aSize) { fBuffer.reserve(aSize); }
    // Grows the stream by aSize bytes for the caller to fill, little-endian like every other write.
    [[nodiscard]] std::uint8_t* Append(std::size_t aSize);

    const std::vector<std::uint8_t>& Bytes() const noexcept { return fBuffer; }
    std::vector<std::uint8_t> TakeBytes() noexcept { return std::move(fBuffer); }
    std::size_t Size() const noexcept { return fBuffer.size(); }

    // For a stream written straight to a file: the bytes go to aSink, and only the ones not handed over yet stay
    // in Bytes(). A writer hands them over at FlushIfFull once aChunk bytes have gathered, and at Flush; a write of
    // aChunk bytes or more goes to the sink at once. After a sink call fails no other is made.
    void SetSink(std::function<bool(std::span<const std::uint8_t>)> aSink, std::size_t aChunk);
    bool HasSink() const noexcept { return static_cast<bool>(fSink); }
    void FlushIfFull();
    // False when a sink call failed, now or before.
    [[nodiscard]] bool Flush();

private:
    void ToSink(std::span<const std::uint8_t> aBytes);

    std::vector<std::uint8_t> fBuffer;
    std::function<bool(std::span<const std::uint8_t>)> fSink;
    std::size_t fChunk = 0;
    bool fSinkFailed = false;
};

// A forward-only reader over a buffer it does not own. A read that would pass the end reads nothing,
// returns false and leaves the stream failed; no read ever touches a byte outside the buffer.
class TKyReadStream final
{
public:
    explicit TKyReadStream(std::span<const std::uint8_t> aData) noexcept
        : fData(aData)
    {
    }

    [[nodiscard]] bool ReadU8(std::uint8_t& aValue) noexcept;
    [[nodiscard]] bool ReadBool(bool& aValue) noexcept; // any non-zero byte is true
    [[nodiscard]] bool ReadU16(std::uint16_t& aValue) noexcept;
    [[nodiscard]] bool ReadI32(std::int32_t& aValue) noexcept;
    [[nodiscard]] bool ReadU32(std::uint32_t& aValue) noexcept;
    [[nodiscard]] bool ReadI64(std::int64_t& aValue) noexcept;
    [[nodiscard]] bool ReadDouble(double& aValue) noexcept;
    [[nodiscard]] bool ReadBytes(void* aData, std::size_t aSize) noexcept;
    [[nodiscard]] bool Skip(std::size_t aSize) noexcept;

    std::size_t Position() const noexcept { return fPosition; }
    std::size_t Remaining() const noexcept { return fData.size() - fPosition; }
    bool Failed() const noexcept { return fFailed; }
    // The bytes from the current position on, without consuming them.
    const std::uint8_t* Current() const noexcept { return fData.data() + fPosition; }

private:
    [[nodiscard]] bool Take(std::size_t aSize, const std::uint8_t*& aStart) noexcept;

    std::span<const std::uint8_t> fData;
    std::size_t fPosition = 0;
    bool fFailed = false;
};

} // namespace vexa
