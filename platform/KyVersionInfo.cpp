/*
 * Looks up one value in a program file's version block. GetVerInfo opens the file and hands it to
 * ReadVersionBlock, which checks the 64-bit little-endian ELF header, reads the section table and
 * the section-name table, and returns the contents of the section named kVersionSection. Every
 * read goes through ReadAt, which first checks that the range lies inside the file size reported
 * by fstat. GetVerInfo then scans the block as key/value pairs, and any failure along the way
 * yields an empty text.
 */
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/KestrinShell.h"
#include "support/KyStream.h"
#include "support/KyUnicode.h"

namespace vexa
{

namespace
{

constexpr std::string_view kVersionSection = ".vexa_version";
constexpr std::size_t kElfHeaderSize = 64;
constexpr std::size_t kSectionHeaderSize = 64;
// Caps the section-name table read at 1 MiB, so a corrupt size cannot make the code allocate a
// huge buffer.
constexpr std::uint64_t kMaxNamesSize = 1 << 20;
// Caps the version block itself at 64 KiB.
constexpr std::uint64_t kMaxBlockSize = 1 << 16;

// Reads aSize bytes at aOffset of a file of aFileSize bytes; false when they are not all there.
bool ReadAt(int aDescriptor,
            std::uint64_t aFileSize,
            std::uint64_t aOffset,
            std::uint64_t aSize,
            std::vector<std::uint8_t>& aData)
{
    // Written as a subtraction rather than aOffset + aSize so that huge values, such as a negative
    // ELF offset cast to unsigned, cannot wrap around and pass the check.
    if (aOffset > aFileSize || aSize > aFileSize - aOffset)
        return false;
    aData.resize(static_cast<std::size_t>(aSize));
    std::size_t done = 0;
    // pread may return fewer bytes than asked, so the loop keeps reading until the buffer is full.
    while (done < aData.size()) {
        const ssize_t count =
            ::pread(aDescriptor, aData.data() + done, aData.size() - done, static_cast<off_t>(aOffset + done));
        // Zero means the file ended early (it shrank after fstat) and a negative count is an
        // error; both count as failure.
        if (count <= 0)
            return false;
        done += static_cast<std::size_t>(count);
    }
    return true;
}

// The contents of the version section of a 64-bit little-endian ELF file.
bool ReadVersionBlock(int aDescriptor, std::vector<std::uint8_t>& aBlock)
{
    struct stat status {
    };
    // Only a regular file is accepted; its st_size bounds every later read.
    if (::fstat(aDescriptor, &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    const auto fileSize = static_cast<std::uint64_t>(status.st_size);
    std::vector<std::uint8_t> header;
    if (!ReadAt(aDescriptor, fileSize, 0, kElfHeaderSize, header))
        return false;
    // The ELF magic, then class 2 (64-bit) and data encoding 1 (little-endian); the field offsets
    // below hold only for that layout.
    if (header[0] != 0x7F || header[1] != 'E' || header[2] != 'L' || header[3] != 'F' || header[4] != 2
        || header[5] != 1)
        return false;
    // e_shoff, then e_flags, e_ehsize, e_phentsize and e_phnum, then e_shentsize, e_shnum and e_shstrndx
    TKyReadStream fields(std::span<const std::uint8_t>(header).subspan(0x28));
    std::int64_t tableOffset = 0;
    std::uint16_t entrySize = 0, sectionCount = 0, namesIndex = 0;
    if (!fields.ReadI64(tableOffset) || !fields.Skip(10) || !fields.ReadU16(entrySize) || !fields.ReadU16(sectionCount)
        || !fields.ReadU16(namesIndex))
        return false;
    // An entry stride of at least 64 bytes means each entry's 64-byte view stays inside the table,
    // and the names index must name an existing entry.
    if (entrySize < kSectionHeaderSize || sectionCount == 0 || namesIndex >= sectionCount)
        return false;
    std::vector<std::uint8_t> table;
    // Both factors are 16-bit, so their product cannot overflow 64 bits; ReadAt then rejects a
    // table that runs past the file.
    if (!ReadAt(aDescriptor,
                fileSize,
                static_cast<std::uint64_t>(tableOffset),
                std::uint64_t{entrySize} * sectionCount,
                table))
        return false;

    struct TSection {
        std::uint32_t Name = 0;
        std::uint64_t Offset = 0;
        std::uint64_t Size = 0;
    };
    const auto section = [&](std::size_t aIndex, TSection& aSection) {
        TKyReadStream entry(std::span<const std::uint8_t>(table).subspan(aIndex * entrySize, kSectionHeaderSize));
        std::int64_t offset = 0, size = 0;
        // After sh_name, 0x14 bytes skip sh_type, sh_flags and sh_addr, which brings the stream to
        // sh_offset and sh_size.
        const bool read =
            entry.ReadU32(aSection.Name) && entry.Skip(0x14) && entry.ReadI64(offset) && entry.ReadI64(size);
        aSection.Offset = static_cast<std::uint64_t>(offset);
        aSection.Size = static_cast<std::uint64_t>(size);
        return read;
    };
    TSection names;
    std::vector<std::uint8_t> nameData;
    if (!section(namesIndex, names) || names.Size > kMaxNamesSize
        || !ReadAt(aDescriptor, fileSize, names.Offset, names.Size, nameData))
        return false;
    for (std::size_t i = 0; i < sectionCount; ++i) {
        TSection candidate;
        // A name offset outside the name table skips that entry instead of failing the whole
        // lookup.
        if (!section(i, candidate) || candidate.Name >= nameData.size())
            continue;
        const auto* name = reinterpret_cast<const char*>(nameData.data()) + candidate.Name;
        // strnlen stops at the end of the table when the last name has no terminator.
        if (std::string_view(name, strnlen(name, nameData.size() - candidate.Name)) != kVersionSection)
            continue;
        // The first section with the right name decides the result; if it is too large or
        // truncated, later sections are not tried.
        return candidate.Size <= kMaxBlockSize
            && ReadAt(aDescriptor, fileSize, candidate.Offset, candidate.Size, aBlock);
    }
    return false;
}

} // namespace

std::u16string GetVerInfo(std::u16string_view aFileName, std::u16string_view aKeyStr)
{
    const std::string path = EncodeFileName(aFileName);
    // O_NONBLOCK keeps open from waiting on a FIFO or device; ReadVersionBlock then rejects
    // anything that is not a regular file.
    const int descriptor = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (descriptor < 0)
        return {};
    std::vector<std::uint8_t> block;
    const bool found = ReadVersionBlock(descriptor, block);
    ::close(descriptor);
    if (!found)
        return {};
    // Pairs of zero-terminated key and value; a last text without terminator ends at the block's end.
    const std::string_view texts(reinterpret_cast<const char*>(block.data()), block.size());
    const std::string key = TextToUtf8(aKeyStr);
    std::size_t position = 0;
    while (position < texts.size()) {
        const std::size_t keyEnd = std::min(texts.find('\0', position), texts.size());
        const std::size_t valueStart = std::min(keyEnd + 1, texts.size());
        const std::size_t valueEnd = std::min(texts.find('\0', valueStart), texts.size());
        if (texts.substr(position, keyEnd - position) == key)
            return Utf8ToText(texts.substr(valueStart, valueEnd - valueStart));
        // Example: for the block "A\0x\0B\0y" and key "B", the first pair ends at 3, so position
        // becomes 4, the key is "B" and the value runs from 6 to the end, giving "y". Past the
        // last pair, position exceeds the size and the loop ends.
        position = valueEnd + 1;
    }
    return {};
}

} // namespace vexa
