#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vexa
{

// Message numbers keep the values the two programs have always exchanged.
inline constexpr std::uint32_t WM_CLOSE = 0x0010;
inline constexpr std::uint32_t WM_COPYDATA = 0x004A;
inline constexpr std::uint32_t WM_USER = 0x0400;
inline constexpr std::uint32_t FM_THUMBNAIL = WM_USER + 101; // 1125: both the request and its answer

inline constexpr char Thumbnail_StreamName[] = "Kestrin_Vexa_Thumbnail";
inline constexpr std::int32_t Thumbnail_StreamSize = 20971520; // bytes
inline constexpr std::size_t Thumbnail_AnswerOffset = 552; // the answer BMP follows the request record
// The longest path a request carries, in UTF-16 units: Linux's PATH_MAX, whose bytes never make more units.
inline constexpr std::size_t Thumbnail_PathMaxUnits = 4096;
// A long path lies at the end of the region, where no answer reaches: an answer the server still writes for a
// client that has gone cannot overwrite the path of the next client's request.
inline constexpr std::size_t Thumbnail_LongPathOffset = Thumbnail_StreamSize - 2 * Thumbnail_PathMaxUnits;

// Names in the runtime folder: the endpoints ("window classes") and the single-instance locks.
inline constexpr char Opticor_EndpointName[] = "TFormOpticor";
inline constexpr char Opticor_MutexName[] = "KestrinOpticor";
inline constexpr char Vexa_EndpointName[] = "TVexaFormMain";
inline constexpr char Vexa_MutexName[] = "Vexa";
inline constexpr char Opticor_FileName[] = "Opticor.ex_";
// Held exclusively by the requester whose record is in the shared region, from writing it until its answer has
// been read: requesters of several programs share the one region.
inline constexpr char Thumbnail_RegionLockName[] = "Kestrin_Vexa_Thumbnail.lock";
// Held shared by every requester waiting for the region lock, so that one letting go knows to let them go first.
inline constexpr char Thumbnail_RegionWaitName[] = "Kestrin_Vexa_Thumbnail.wait";
// Held shared by every live thumbnail client: a server asked to close stays while another client holds it.
inline constexpr char Thumbnail_ClientsLockName[] = "Kestrin_Vexa_Thumbnail.clients";
// lParam of the WM_CLOSE a requester sends a server whose answer is long overdue: it closes even while other
// clients hold it, as it serves none of them.
inline constexpr std::int64_t Opticor_CloseOverdue = 1;

// Tags of a WM_COPYDATA block; only dwRequest is ever acted on.
enum class TKydwData : std::uint64_t { dwRequest = 0, dwRequestResponse = 1 };

// The request record at the start of the shared region: 552 bytes, little-endian, fields naturally aligned.
// It crosses between the programs only through ToBytes/FromBytes, field by field. A path longer than the Path
// field holds travels whole behind the record (see KyWriteCDRequest); a short path's record has LongPathUnits 0
// and is the same, byte for byte, as it has always been.
struct TKyCDRequest {
    static constexpr std::size_t kPathUnits = 260;
    static constexpr std::size_t kSize = 552;

    std::array<char16_t, kPathUnits> Path{}; // zero-terminated; at most 258 units of the path are stored
    std::int32_t Width = 0; // pixels
    std::int32_t Height = 0; // pixels
    std::uint64_t Data = 0; // requester's token for the entry; never interpreted by the server
    std::uint64_t ImageList = 0; // requester's token for the icon list, 0: cache only
    std::int32_t Style = 0; // 0 thumbnail, 1 icon, anything else draws nothing
    // Units of a path longer than 258 units, stored whole from Thumbnail_LongPathOffset on; 0: Path holds the
    // whole path.
    std::uint32_t LongPathUnits = 0;

    // Stores the first 258 units of aPath and two zero units, as KySetChar does, and sets LongPathUnits to
    // aPath's length when it is longer.
    void SetPath(std::u16string_view aPath) noexcept;
    // The units up to the first zero unit, at most 260.
    std::u16string GetPath() const;

    std::array<std::uint8_t, kSize> ToBytes() const noexcept;
    // False when fewer than kSize bytes are given; the record is then unchanged.
    [[nodiscard]] bool FromBytes(std::span<const std::uint8_t> aBytes) noexcept;
};

static_assert(offsetof(TKyCDRequest, Path) == 0);
static_assert(offsetof(TKyCDRequest, Width) == 520);
static_assert(offsetof(TKyCDRequest, Height) == 524);
static_assert(offsetof(TKyCDRequest, Data) == 528);
static_assert(offsetof(TKyCDRequest, ImageList) == 536);
static_assert(offsetof(TKyCDRequest, Style) == 544);
static_assert(offsetof(TKyCDRequest, LongPathUnits) == 548);
static_assert(sizeof(TKyCDRequest) == TKyCDRequest::kSize);

class TCommonMemoryStream;

// Sets aRecord's path to aPath and writes the record at the start of the region, a long path whole at the region's
// end.
// False, with nothing written, for a path longer than Thumbnail_PathMaxUnits or with a zero unit.
[[nodiscard]] bool KyWriteCDRequest(TCommonMemoryStream& aStream, TKyCDRequest& aRecord, std::u16string_view aPath);
// Reads the record at the start of the region and its whole path. False when the record cannot be read, or when
// the path at the region's end is too long, holds a zero unit or does not begin with the units of the record's own
// field: such a request names no file for sure and must be answered as failure.
[[nodiscard]] bool KyReadCDRequest(TCommonMemoryStream& aStream, TKyCDRequest& aRecord, std::u16string& aPath);

} // namespace vexa
