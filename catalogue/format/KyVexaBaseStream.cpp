// Writing and reading the catalogue file.
#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <cstring>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "catalogue/KyCatalogueTexts.h"
#include "catalogue/KyVexaBase.h"
#include "catalogue/format/KyCatalogueFileSize.h"
#include "catalogue/format/KyTreeLinks.h"
#include "support/KestrinUtil.h"
#include "support/KyLittleEndian.h"
#include "support/KyPrefetch.h"
#include "support/KySideTask.h"
#include "support/KyTwoThreads.h"
#include "support/KyUnicode.h"

namespace vexa
{

namespace
{

constexpr std::uint8_t kFileVersion = 3;
constexpr std::uint8_t kOldestVersion = 1; // versions 1 and 2 hold the conditions and folders only
constexpr std::size_t kRecordTail = 4 + 8 + 8 + 8 + 4; // attributes, size, two times, parent
constexpr std::size_t kSmallestRecord = 4 + kRecordTail; // with an empty name

std::size_t RecordSize(const TKyFile* aFile)
{
    return kSmallestRecord + 2 * aFile->DataName().size();
}

// How many entries ahead the writer asks for an entry: after a scan the list order is the date order, not the
// order in memory.
constexpr std::size_t kAhead = 32;

// One entry record at aOut, the parent serial taken from the parent's ListIndex; returns the end of the record.
std::uint8_t* StoreRecord(std::uint8_t* aOut, const TKyFile* aFile) noexcept
{
    const std::u16string_view name = aFile->DataName();
    StoreLittleEndian<std::uint32_t>(aOut, static_cast<std::uint32_t>(2 * name.size()));
    aOut += 4;
    StoreUtf16LittleEndian(aOut, name);
    aOut += 2 * name.size();
    StoreLittleEndian<std::uint32_t>(aOut, aFile->Attr());
    StoreLittleEndian<std::uint64_t>(aOut + 4, static_cast<std::uint64_t>(aFile->Size()));
    StoreLittleEndian<std::uint64_t>(aOut + 12, std::bit_cast<std::uint64_t>(aFile->CreationTime()));
    StoreLittleEndian<std::uint64_t>(aOut + 20, std::bit_cast<std::uint64_t>(aFile->LastWriteTime()));
    const TKyFile* parent = aFile->Parent();
    StoreLittleEndian<std::uint32_t>(aOut + 28, static_cast<std::uint32_t>(parent ? parent->ListIndex() : -1));
    return aOut + 32;
}

// The signed 32-bit number at the stream's position is negative; the stream does not move.
bool NextIsNegative(const TKyReadStream& aStream)
{
    return aStream.Remaining() >= 4 && (aStream.Current()[3] & 0x80) != 0;
}

// A stream text, telling a negative length from a file that ends too early.
bool ReadText(TKyReadStream& aStream, std::u16string& aText, std::u16string& aError)
{
    if (NextIsNegative(aStream)) {
        aError = texts::kNegativeLength;
        return false;
    }
    if (GetTextStream(aStream, aText))
        return true;
    aError = texts::kTruncated;
    return false;
}

bool Fail(std::u16string& aError, const char16_t* aText)
{
    aError = aText;
    return false;
}

// The UTF-16LE text of aBytes bytes at aText into aOut (an odd last byte is dropped, as the stream text does);
// true when it is a name an entry inside a folder can have, as IsUsableFileName tells.
bool DecodeUsableName(const std::uint8_t* aText, std::size_t aBytes, std::u16string& aOut)
{
    const std::size_t units = aBytes / 2;
    aOut.resize(units);
    LoadUtf16LittleEndian(aText, units, aOut.data());
    unsigned delimiter = 0; // no early exit: the loop stays vectorised
    const char16_t* text = aOut.data();
    for (std::size_t i = 0; i < units; ++i)
        delimiter |= static_cast<unsigned>(text[i] == u'/') | static_cast<unsigned>(text[i] == u'\0');
    if (delimiter != 0 || units == 0)
        return false;
    const bool dots = aOut[0] == u'.' && (units == 1 || (units == 2 && aOut[1] == u'.'));
    return !dots;
}

// Finds where each record of a block starts, checking every length against the end of the file, and tells
// aProgress as it goes: twice the number of records found, plus 1 once it has stopped. It stops at the end of the
// block or at a damaged record, whose reason it gives in aReason.
void FindRecords(const std::uint8_t* aBlock,
                 std::size_t aSize,
                 TKyLargeVector<std::size_t>& aStarts,
                 std::atomic<std::size_t>& aProgress,
                 const char16_t*& aReason) noexcept
{
    constexpr std::size_t kReportEvery = 4096;
    std::size_t at = 0;
    std::size_t i = 0;
    for (; i < aStarts.size(); ++i) {
        if (i % kReportEvery == 0 && i != 0) {
            aProgress.store(2 * i, std::memory_order_release);
            aProgress.notify_all();
        }
        if (aSize - at < 4) {
            aReason = texts::kTruncated;
            break;
        }
        const std::uint32_t bytes = LoadLittleEndian<std::uint32_t>(aBlock + at);
        if ((bytes & 0x80000000u) != 0) {
            aReason = texts::kNegativeLength;
            break;
        }
        if (aSize - at - 4 < bytes + kRecordTail) {
            aReason = texts::kTruncated;
            break;
        }
        aStarts[i] = at;
        at += 4 + bytes + kRecordTail;
    }
    aProgress.store(2 * i + 1, std::memory_order_release);
    aProgress.notify_all();
}

} // namespace

bool IsNormalAbsolutePath(std::u16string_view aPath)
{
    if (aPath.empty() || aPath[0] != u'/')
        return false;
    if (aPath.size() == 1)
        return true;
    if (aPath.back() == u'/' || aPath.find(u'\0') != std::u16string_view::npos)
        return false;
    for (std::size_t at = 1; at <= aPath.size();) {
        const std::size_t end = std::min(aPath.find(u'/', at), aPath.size());
        const std::u16string_view part = aPath.substr(at, end - at);
        if (part.empty() || part == u"." || part == u"..")
            return false;
        at = end + 1;
    }
    return true;
}

void TVexaBase::SaveToStream(TKyWriteStream& aStream)
{
    // Serials first, for the roots and then the entries: a record names its parent by serial, and a parent may
    // come later in the list than its children. The entries are numbered and measured, then written, by two
    // threads, each over half of them.
    fRootFiles.SetStartIndex(0);
    fRootFiles.SetFileIndex();
    SetStartIndex(fRootFiles.Count());
    const std::size_t count = fItems.size();
    const bool twoThreads = UseTwoThreads(count, kParallelFileEntriesFrom);
    const std::int32_t start = StartIndex();
    std::vector<std::uint32_t> sizes(count); // of the records
    const auto numberAndMeasure = [&](std::size_t aBegin, std::size_t aEnd) {
        std::size_t bytes = 0;
        for (std::size_t i = aBegin; i < aEnd; ++i) {
            if (i + kAhead < aEnd)
                Prefetch(fItems[i + kAhead]);
            fItems[i]->SetListIndex(static_cast<std::int32_t>(i) + start);
            sizes[i] = static_cast<std::uint32_t>(RecordSize(fItems[i]));
            bytes += sizes[i];
        }
        return bytes;
    };
    const auto write = [&](std::size_t aBegin, std::size_t aEnd, std::uint8_t* aOut) {
        for (std::size_t i = aBegin; i < aEnd; ++i) {
            if (i + kAhead < aEnd)
                Prefetch(fItems[i + kAhead]);
            if (i + kAhead / 2 < aEnd) { // by now in the cache
                const TKyFile* soon = fItems[i + kAhead / 2];
                __builtin_prefetch(soon->DataName().data());
                Prefetch(soon->Parent());
            }
            aOut = StoreRecord(aOut, fItems[i]);
        }
    };
    // Runs aFirst here and aSecond on a second thread, or both here for a small catalogue.
    const auto split = [twoThreads](const auto& aFirst, const auto& aSecond) {
        if (!twoThreads) {
            aFirst();
            aSecond();
            return;
        }
        TKySideTask second(aSecond);
        aFirst();
        second.Join();
    };
    const auto sum = [&](std::size_t aBegin, std::size_t aEnd) {
        std::size_t bytes = 0;
        for (std::size_t i = aBegin; i < aEnd; ++i)
            bytes += sizes[i];
        return bytes;
    };

    std::size_t firstBytes = 0;
    std::size_t secondBytes = 0;
    split(
        [&] {
            firstBytes = numberAndMeasure(0, count / 2);
        },
        [&] {
            secondBytes = numberAndMeasure(count / 2, count);
        });
    std::size_t rootBytes = 0;
    for (const TKyFile* root : fRootFiles.Items())
        rootBytes += RecordSize(root);
    // A stream on its way to a file keeps only a batch at a time.
    aStream.Reserve(aStream.Size() + 64 + rootBytes + (aStream.HasSink() ? 0 : firstBytes + secondBytes));

    aStream.WriteBytes(kCatalogueMagic.data(), kCatalogueMagic.size());
    aStream.WriteU8(kFileVersion);
    aStream.WriteDouble(fLastUpdate);
    aStream.WriteBool(IgnoreBigSmall);
    aStream.WriteBool(IgnoreZenHan);
    aStream.WriteBool(FileLimitation);
    aStream.WriteI32(FileLimitationCount);
    aStream.WriteBool(IncludeExtension);
    fRootDirs.SaveToStream(aStream);
    aStream.WriteI32(fRootFiles.Count());
    aStream.WriteI32(fRootFiles.StartIndex());
    std::uint8_t* out = aStream.Append(rootBytes);
    for (const TKyFile* root : fRootFiles.Items())
        out = StoreRecord(out, root);
    aStream.WriteI32(Count());
    aStream.WriteI32(start);
    if (!aStream.HasSink()) {
        std::uint8_t* const first = aStream.Append(firstBytes + secondBytes);
        split(
            [&] {
                write(0, count / 2, first);
            },
            [&] {
                write(count / 2, count, first + firstBytes);
            });
        return;
    }
    // On its way to a file: a batch at a time, each written by both threads, the batch before handed to the file
    // meanwhile.
    constexpr std::size_t kBatch = 1 << 16; // entries, a few megabytes
    std::vector<std::uint8_t> batches[2];
    std::size_t k = 0;
    for (std::size_t begin = 0; begin < count; begin += kBatch, ++k) {
        const std::size_t end = std::min(count, begin + kBatch);
        const std::size_t middle = begin + (end - begin) / 2;
        const std::size_t firstHalf = sum(begin, middle);
        std::vector<std::uint8_t>& batch = batches[k % 2];
        batch.resize(firstHalf + sum(middle, end));
        split(
            [&] {
                if (k != 0)
                    aStream.WriteBytes(batches[(k - 1) % 2].data(), batches[(k - 1) % 2].size());
                write(begin, middle, batch.data());
            },
            [&] {
                write(middle, end, batch.data() + firstHalf);
            });
    }
    if (k != 0)
        aStream.WriteBytes(batches[(k - 1) % 2].data(), batches[(k - 1) % 2].size());
}

TKyLoadStatus TVexaBase::LoadFromFileBytes(TKyFileBytes aData, std::u16string& aError, TKyNameRanks* aSavedRanks)
{
    TKyReadStream stream(aData.Bytes());
    return LoadFromStream(
        stream,
        aError,
        [&aData] {
            aData = TKyFileBytes();
        },
        aSavedRanks);
}

TKyLoadStatus TVexaBase::LoadFromStream(TKyReadStream& aStream,
                                        std::u16string& aError,
                                        const std::function<void()>& aStreamRead,
                                        TKyNameRanks* aSavedRanks)
{
    const std::size_t streamSize = aStream.Remaining();
    char magic[kCatalogueMagic.size()] = {};
    std::uint8_t version = 0;
    if (!aStream.ReadBytes(magic, sizeof magic) || !aStream.ReadU8(version)) {
        aError = texts::kTruncated;
        return TKyLoadStatus::Damaged;
    }
    // Another kind of file, or one a later version wrote, is no catalogue this program can read right.
    if (kCatalogueMagic != std::string_view(magic, sizeof magic)) {
        aError = texts::kNotCatalogue;
        return TKyLoadStatus::Damaged;
    }
    if (version < kOldestVersion || version > kFileVersion) {
        aError = texts::kUnknownVersion + Utf8ToText(std::to_string(version));
        return TKyLoadStatus::Damaged;
    }
    if (!aStream.ReadDouble(fLastUpdate) || !aStream.ReadBool(IgnoreBigSmall) || !aStream.ReadBool(IgnoreZenHan)
        || !aStream.ReadBool(FileLimitation) || !aStream.ReadI32(FileLimitationCount)
        || !aStream.ReadBool(IncludeExtension)) {
        aError = texts::kTruncated;
        return TKyLoadStatus::Damaged;
    }
    const bool negativeFolderCount = NextIsNegative(aStream);
    if (!fRootDirs.LoadFromStream(aStream)) {
        aError = negativeFolderCount ? texts::kNegativeCount : texts::kTruncated;
        return TKyLoadStatus::Damaged;
    }
    for (int i = 0; i < fRootDirs.Count(); ++i) {
        if (!IsNormalAbsolutePath(fRootDirs.Values(i))) {
            aError = texts::kBadRootPath;
            return TKyLoadStatus::Damaged;
        }
    }
    if (version < kFileVersion)
        return TKyLoadStatus::OldVersion;

    const auto discard = [this] {
        ClearFile();
        fRootFiles.ClearFile();
        fRootStore.clear();
    };
    TKyLargeVector<std::int32_t> rootParents;
    TKyLargeVector<std::int32_t> parents;
    if (!LoadFileListBlock(aStream, fRootFiles, true, rootParents, aError)
        || !LoadFileListBlock(aStream, *this, false, parents, aError)) {
        discard();
        return TKyLoadStatus::Damaged;
    }
    // Nothing follows the entries. Bytes that do are damage met after the records, whose parents are checked first.
    if (aStream.Remaining() != 0) {
        std::u16string linkError;
        aError = LinkAndCount(parents, linkError) ? std::u16string(texts::kTrailingBytes) : linkError;
        discard();
        return TKyLoadStatus::Damaged;
    }
    if (aStreamRead)
        aStreamRead();
    // The roots show the display names of their search folders; with equal paths the later folder wins.
    for (int i = 0; i < fRootDirs.Count(); ++i) {
        for (TKyFile* root : fRootFiles.Items()) {
            if (root->DataName() == fRootDirs.Values(i))
                root->SetName(fRootDirs.Keys(i));
        }
    }
    SetSortState(TKySortType::stDate, false);
    const bool savedRanksFit = aSavedRanks && aSavedRanks->FileSize == streamSize
        && std::bit_cast<std::uint64_t>(aSavedRanks->LastUpdate) == std::bit_cast<std::uint64_t>(fLastUpdate);
    const auto buildNameOrder = [&] {
        fNameOrderWasSaved = savedRanksFit && AdoptNameRanks(aSavedRanks->Ranks);
        if (aSavedRanks)
            aSavedRanks->Ranks = {}; // before the heap is trimmed at the end of the load
        if (!fNameOrderWasSaved)
            BuildNameOrder();
    };
    // The name order reads only keys and folder bits, and neither the links nor the search index (but for its
    // name order) touches them: the links and then the index are built while the name order is sorted. A damaged
    // tree throws the name order away with the rest.
    bool linked = false;
    std::u16string linkError;
    if (UseTwoThreads(fItems.size(), kParallelFileEntriesFrom)) {
        TKySideTask linkAndIndex([&] {
            TKySearchIndex::TWalk walk;
            linked = LinkAndCount(parents, linkError, &walk);
            if (linked) {
                fSearchIndex.BuildWithoutNameOrder(*this, fRootFiles, &walk);
                fSearchIndex.SetKeysVersion(fKeysVersion);
            }
        });
        buildNameOrder();
        linkAndIndex.Join();
    } else {
        linked = LinkAndCount(parents, linkError);
        if (linked)
            buildNameOrder();
    }
    if (!linked) {
        aError = linkError;
        discard();
        return TKyLoadStatus::Damaged;
    }
    PrepareSearch(); // the index's name order, or the whole index for a small catalogue
    return TKyLoadStatus::Loaded;
}

bool CatalogueFileSizeFits(std::span<const std::uint8_t> aHead, std::uint64_t aFileSize, std::u16string& aReason)
{
    TKyReadStream head(aHead);
    const auto skipText = [&head] {
        std::int32_t bytes = 0;
        return head.ReadI32(bytes) && bytes >= 0 && head.Skip(static_cast<std::size_t>(bytes));
    };
    char magic[kCatalogueMagic.size()] = {};
    std::uint8_t version = 0;
    constexpr std::size_t kConditions = 8 + 1 + 1 + 1 + 4 + 1;
    std::int32_t folders = 0;
    if (!head.ReadBytes(magic, sizeof magic) || !head.ReadU8(version) || version != kFileVersion
        || !head.Skip(kConditions) || !head.ReadI32(folders))
        return true; // versions before 3 end after the folders, and what follows them is not read
    for (std::int32_t i = 0; i < folders; ++i) {
        if (!skipText() || !skipText() || !head.Skip(1))
            return true;
    }
    std::int32_t roots = 0;
    std::int32_t start = 0;
    if (!head.ReadI32(roots) || !head.ReadI32(start))
        return true;
    for (std::int32_t i = 0; i < roots; ++i) {
        if (!skipText() || !head.Skip(kRecordTail))
            return true;
    }
    std::int32_t entries = 0;
    if (!head.ReadI32(entries) || !head.ReadI32(start) || entries < 0)
        return true;
    // Each record's name is at most as long as its signed 32-bit length can say.
    constexpr std::uint64_t kLargestRecord = 4 + std::uint64_t(INT32_MAX) + kRecordTail;
    const std::uint64_t largest = head.Position() + static_cast<std::uint64_t>(entries) * kLargestRecord;
    if (aFileSize <= largest)
        return true;
    aReason = texts::kTrailingBytes;
    return false;
}

bool ReadCatalogueFile(const std::string& aPath, TKyFileBytes& aData, std::u16string& aReason)
{
    aData = {};
    // Only a regular file's head is read here (without waiting on a FIFO); the whole read tells of anything else.
    const int fd = open(aPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd >= 0) {
        struct stat info {
        };
        std::vector<std::uint8_t> head;
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
            head.resize(std::min(kCatalogueHeadSize, static_cast<std::size_t>(info.st_size)));
            const ssize_t got = pread(fd, head.data(), head.size(), 0);
            head.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        }
        close(fd);
        if (!head.empty() && !CatalogueFileSizeFits(head, static_cast<std::uint64_t>(info.st_size), aReason))
            return false;
    }
    int error = 0;
    if (ReadWholeFile(aPath, aData, error))
        return true;
    aReason = ErrnoText(error);
    return false;
}

bool TVexaBase::LoadFileListBlock(TKyReadStream& aStream,
                                  TKyFileList& aList,
                                  bool aRoots,
                                  TKyLargeVector<std::int32_t>& aParentSerials,
                                  std::u16string& aError)
{
    std::int32_t count = 0;
    std::int32_t start = 0;
    if (!aStream.ReadI32(count) || !aStream.ReadI32(start))
        return Fail(aError, texts::kTruncated);
    if (count < 0)
        return Fail(aError, texts::kNegativeCount);
    if (static_cast<std::size_t>(count) > aStream.Remaining() / kSmallestRecord)
        return Fail(aError, texts::kTruncated);
    aList.SetStartIndex(start);
    aList.Reserve(static_cast<std::size_t>(count));
    aParentSerials.resize(static_cast<std::size_t>(count));
    if (aRoots) {
        TKyFileData data;
        for (std::int32_t i = 0; i < count; ++i) {
            if (!ReadText(aStream, data.Name, aError))
                return false;
            if (!aStream.ReadU32(data.Attr) || !aStream.ReadI64(data.Size) || !aStream.ReadDouble(data.CreationTime)
                || !aStream.ReadDouble(data.LastWriteTime)
                || !aStream.ReadI32(aParentSerials[static_cast<std::size_t>(i)]))
                return Fail(aError, texts::kTruncated);
            if (!IsNormalAbsolutePath(data.Name))
                return Fail(aError, texts::kBadRootPath);
            if (aParentSerials[static_cast<std::size_t>(i)] != -1)
                return Fail(aError, texts::kRootWithParent);
            TKyFile* file = NewRootFile();
            file->SetData(data);
            aList.AddFile(file);
        }
        return true;
    }

    // The entries: one thread finds where the records start while the other reads the records found so far and
    // makes their keys; then both read what is left, a block of entries at a time.
    const std::uint8_t* block = aStream.Current();
    const auto entries = static_cast<std::size_t>(count);
    TKyLargeVector<std::size_t> starts(entries);
    std::atomic<std::size_t> progress = 0; // see FindRecords
    const char16_t* damage = nullptr;
    // Each block of entries is made by the thread that reads its records; NewFile goes on in the last of them.
    const std::size_t blockEntries = entries >= kLargeBlockEntries ? kLargeBlockEntries : kSmallBlockEntries;
    const std::size_t blocks = (entries + blockEntries - 1) / blockEntries;
    const std::size_t firstBlock = fBlocks.size();
    fBlocks.resize(firstBlock + blocks);
    const std::size_t firstItem = fItems.size();
    fItems.resize(firstItem + entries);
    std::atomic<std::size_t> nextBlock = 0;
    std::atomic<bool> refused = false; // a name no entry can have
    const auto readRecords = [&](TKyTextPool& aPool) {
        thread_local std::u16string name;
        while (!refused.load(std::memory_order_relaxed)) {
            const std::size_t index = nextBlock.fetch_add(1, std::memory_order_relaxed);
            if (index >= blocks)
                return;
            const std::size_t begin = index * blockEntries;
            const std::size_t end = std::min(entries, begin + blockEntries);
            std::size_t known = progress.load(std::memory_order_acquire);
            while (known / 2 < end && known % 2 == 0) {
                progress.wait(known, std::memory_order_acquire);
                known = progress.load(std::memory_order_acquire);
            }
            if (known / 2 < end)
                return; // past a damaged record
            TKyLargeArray<TKyFile>& room = fBlocks[firstBlock + index];
            room = MakeLargeRoom<TKyFile>(blockEntries);
            std::uninitialized_default_construct_n(room.get(), end - begin);
            room.get_deleter().Made = end - begin;
            TKyFile* file = room.get();
            for (std::size_t i = begin; i < end; ++i, ++file) {
                const std::uint8_t* record = block + starts[i];
                const std::uint32_t bytes = LoadLittleEndian<std::uint32_t>(record);
                // A name with a delimiter would make the entry's path point somewhere else.
                if (!DecodeUsableName(record + 4, bytes, name)) {
                    refused.store(true, std::memory_order_relaxed);
                    return;
                }
                const std::uint8_t* tail = record + 4 + bytes;
                file->SetFileData(static_cast<std::int64_t>(LoadLittleEndian<std::uint64_t>(tail + 4)),
                                  std::bit_cast<double>(LoadLittleEndian<std::uint64_t>(tail + 12)),
                                  std::bit_cast<double>(LoadLittleEndian<std::uint64_t>(tail + 20)),
                                  LoadLittleEndian<std::uint32_t>(tail));
                // Keys are made here, once, from the conditions read before the blocks.
                SetTextsFromName(file, name, aPool);
                fItems[firstItem + i] = file;
                aParentSerials[i] = static_cast<std::int32_t>(LoadLittleEndian<std::uint32_t>(tail + 28));
            }
        }
    };
    if (!UseTwoThreads(entries, kParallelFileEntriesFrom)) {
        FindRecords(block, aStream.Remaining(), starts, progress, damage);
        readRecords(fTextPool);
    } else {
        TKyTextPool secondPool;
        TKySideTask second([&] {
            readRecords(secondPool);
        });
        FindRecords(block, aStream.Remaining(), starts, progress, damage);
        readRecords(fTextPool);
        second.Join();
        fTextPool.Adopt(std::move(secondPool));
    }
    const std::size_t whole = progress.load(std::memory_order_relaxed) / 2;
    if (whole < entries || refused.load(std::memory_order_relaxed)) {
        fItems.resize(firstItem);
        // A refused name before a damaged record is what a reader going forward meets first.
        std::u16string name;
        for (std::size_t i = 0; i < whole; ++i) {
            if (!DecodeUsableName(block + starts[i] + 4, LoadLittleEndian<std::uint32_t>(block + starts[i]), name))
                return Fail(aError, texts::kBadName);
        }
        return Fail(aError, damage ? damage : texts::kBadName);
    }
    return aStream.Skip(
        entries == 0 ? 0 : starts.back() + 4 + LoadLittleEndian<std::uint32_t>(block + starts.back()) + kRecordTail);
}

bool TVexaBase::LinkAndCount(const TKyLargeVector<std::int32_t>& aParentSerials,
                             std::u16string& aError,
                             TKySearchIndex::TWalk* aWalk)
{
    return LinkByParentSerials(fItems, StartIndex(), fRootFiles.Items(), aParentSerials, aError, aWalk);
}

} // namespace vexa
