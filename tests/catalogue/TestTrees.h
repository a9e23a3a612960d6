/*
 * Builds an in-memory file system for the catalogue tests. Each folder's listing is kept as a
 * vector of directory entries, and a separate path-to-entry map answers Lookup. AddRoot, AddFolder
 * and AddFile build the tree, and each entry gets the next inode number, starting from 2. List
 * serves a folder's entries up to a limit, but first blocks while Hold is in effect. This lets a
 * test pause a scan worker inside a listing: call Hold, start the scan, call WaitUntilListing,
 * then Release. Rename always fails.
 */
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "catalogue/KyFileTypes.h"
#include "catalogue/scan/KyFileSystem.h"
#include "tests/TestTempFolder.h"

namespace vexa::testing
{

// A file system held in memory: folders by path, each with its entries in listing order.
class TFakeFileSystem final : public TKyFileSystem
{
public:
    // Adds aName inside the folder aFolder (created on first use); returns the new entry's path.
    std::string
    AddFile(const std::string& aFolder, const std::string& aName, std::int64_t aSize = 0, double aDate = 40000)
    {
        // A normal entry gets no listing of its own, so List on a file's path returns false.
        return Add(aFolder, aName, aSize, aDate, kAttrNormal);
    }
    std::string AddFolder(const std::string& aFolder, const std::string& aName, double aDate = 40000)
    {
        const std::string path = Add(aFolder, aName, 0, aDate, kAttrDirectory);
        // Creates an empty listing, so List on a new empty folder returns true with no entries
        // instead of false.
        fFolders[path];
        return path;
    }
    void AddRoot(const std::string& aPath)
    {
        // A root goes only into fLookup and into no parent's listing, and its Name is the whole
        // path; size and dates keep TKyDirEntry's defaults.
        TKyDirEntry entry;
        entry.Name = aPath;
        entry.Attr = kAttrDirectory;
        entry.Inode = ++fNextInode;
        fLookup[aPath] = entry;
        fFolders[aPath];
    }

    // While held, List waits (the scan worker stops inside a listing until Release).
    void Hold()
    {
        std::lock_guard lock(fMutex);
        // Only sets the flag; a List call already past its wait is not stopped.
        fHeld = true;
    }
    void Release()
    {
        {
            std::lock_guard lock(fMutex);
            fHeld = false;
        }
        // Notifies after the lock is dropped, waking every List blocked on the flag.
        fChanged.notify_all();
    }
    // Waits until a List call is held.
    void WaitUntilListing()
    {
        std::unique_lock lock(fMutex);
        // Returns once some List has counted itself in fWaiting; without Hold, a List can pass
        // straight through before this sees it, so Hold comes first.
        fChanged.wait(lock, [&] {
            return fWaiting > 0;
        });
    }

    bool List(const std::string& aPath, std::size_t aLimit, std::vector<TKyDirEntry>& aEntries) override
    {
        {
            std::unique_lock lock(fMutex);
            // Counting and notifying before the wait lets WaitUntilListing wake even while this
            // call stays blocked.
            ++fWaiting;
            fChanged.notify_all();
            fChanged.wait(lock, [&] {
                return !fHeld;
            });
            --fWaiting;
        }
        // fFolders is read after the lock is dropped, so the tree has to be complete before a scan
        // starts.
        const auto it = fFolders.find(aPath);
        if (it == fFolders.end())
            return false;
        // Replaces aEntries rather than appending; with aLimit 2 on a folder of three entries, the
        // first two in insertion order are returned.
        aEntries.assign(it->second.begin(),
                        it->second.begin() + static_cast<std::ptrdiff_t>(std::min(aLimit, it->second.size())));
        return true;
    }
    bool Lookup(const std::string& aPath, TKyDirEntry& aEntry) override
    {
        const auto it = fLookup.find(aPath);
        if (it == fLookup.end())
            return false;
        aEntry = it->second;
        return true;
    }
    bool Rename(const std::string&, const std::string&) override { return false; }

private:
    std::string
    Add(const std::string& aFolder, const std::string& aName, std::int64_t aSize, double aDate, std::uint32_t aAttr)
    {
        TKyDirEntry entry;
        entry.Name = aName;
        entry.Size = aSize;
        entry.CreationTime = aDate;
        entry.LastWriteTime = aDate;
        entry.Attr = aAttr;
        entry.Inode = ++fNextInode;
        // The parent's listing is created on first use, so adding into a folder never given to
        // AddFolder makes it listable, though it has no Lookup entry.
        fFolders[aFolder].push_back(entry);
        // Avoids a double slash: folder "/" with "x" gives "/x", and "/r" with "x" gives "/r/x".
        const std::string path = aFolder == "/" ? "/" + aName : aFolder + "/" + aName;
        fLookup[path] = entry;
        return path;
    }

    // Folder path to its entries in the order they were added, which is the order List returns.
    std::map<std::string, std::vector<TKyDirEntry>> fFolders;
    std::map<std::string, TKyDirEntry> fLookup;
    std::uint64_t fNextInode = 1;
    std::mutex fMutex;
    std::condition_variable fChanged;
    // Guarded by fMutex, together with fWaiting.
    bool fHeld = false;
    int fWaiting = 0;
};

} // namespace vexa::testing
