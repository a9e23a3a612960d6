#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/KyDateTime.h"

namespace vexa
{

// One directory entry as the file system reports it; links are followed.
struct TKyDirEntry {
    std::string Name; // the bare name as bytes
    std::int64_t Size = 0; // 0 for folders
    TDateTime CreationTime = 0;
    TDateTime LastWriteTime = 0;
    std::uint32_t Attr = 0;
    std::uint64_t Device = 0; // identity of a folder: a scan enters each once
    std::uint64_t Inode = 0;
};

// The file-system services the catalogue needs. Paths are bytes, exactly as the system takes them.
class TKyFileSystem
{
public:
    virtual ~TKyFileSystem() = default;
    // The entries of the folder at aPath in the system's order, without ".", ".." and hidden entries, and no
    // more than the first aLimit of them, in place of what aEntries held (whose storage may be reused). False
    // when the folder cannot be listed. Called from several threads.
    [[nodiscard]] virtual bool
    List(const std::string& aPath, std::size_t aLimit, std::vector<TKyDirEntry>& aEntries) = 0;
    // The entry at aPath itself, whatever its attributes; its Name is the path's last component.
    [[nodiscard]] virtual bool Lookup(const std::string& aPath, TKyDirEntry& aEntry) = 0;
    // Moves aFrom to aTo; never replaces an existing aTo.
    [[nodiscard]] virtual bool Rename(const std::string& aFrom, const std::string& aTo) = 0;
};

} // namespace vexa
