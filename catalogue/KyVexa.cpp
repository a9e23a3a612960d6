#include "catalogue/KyVexa.h"

#include <chrono>
#include <utility>

#include <sys/stat.h>

#include "catalogue/KyCatalogueTexts.h"
#include "catalogue/format/KyCatalogueFileSize.h"
#include "support/KyContentHash.h"
#include "support/KyFileIO.h"
#include "support/KyFileReplace.h"
#include "support/KyHeap.h"
#include "support/KyUnicode.h"

namespace vexa
{

namespace
{

std::uint32_t TickCount()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

std::u16string FileMessage(const std::string& aPath, const char16_t* aMiddle, std::u16string_view aReason)
{
    std::u16string message = texts::kCatalogueFilePrefix;
    message += DecodeFileName(aPath);
    message += aMiddle;
    message += aReason;
    return message;
}

std::u16string SaveMessage(const std::string& aPath, int aError)
{
    return FileMessage(aPath,
                       texts::kCannotSave,
                       aError == kErrorForeignFile ? texts::kNotCatalogueToReplace : ErrnoText(aError));
}

// Keeps the name ranks of aBase, just saved to or loaded from the file aPath of aFileSize bytes whose
// ContentHash is aContentHash, for the next load of that file.
void WriteRanksOf(const TVexaBase& aBase, const std::string& aPath, std::uint64_t aFileSize, std::uint64_t aContentHash)
{
    TKyNameRanks ranks;
    ranks.Ranks = aBase.NameRanks();
    if (ranks.Ranks.empty())
        return;
    ranks.FileSize = aFileSize;
    ranks.LastUpdate = aBase.LastUpdate();
    ranks.ContentHash = aContentHash;
    WriteNameRanks(aPath, ranks);
}

// Loads aData, the whole file aPath as ReadWholeFile read and hashed it, into aBase with the name ranks kept for
// those very bytes; a load that had to sort the names (the file was saved elsewhere, changed since, or saved by
// another version) keeps its ranks for the next one.
TKyLoadStatus LoadCatalogueFile(TVexaBase& aBase, const std::string& aPath, TKyFileBytes aData, std::u16string& aReason)
{
    TKyNameRanks saved;
    const std::uint64_t contentHash = aData.ContentHash;
    const bool haveRanks = ReadNameRanks(aPath, saved) && saved.ContentHash == contentHash;
    const std::uint64_t size = aData.Size;
    const TKyLoadStatus status = aBase.LoadFromFileBytes(std::move(aData), aReason, haveRanks ? &saved : nullptr);
    if (status == TKyLoadStatus::Loaded && !aBase.NameOrderWasSaved())
        WriteRanksOf(aBase, aPath, size, contentHash);
    else if (status == TKyLoadStatus::Loaded)
        KeepNameRanks(aPath);
    return status;
}

} // namespace

std::u16string CatalogueFileError(const std::string& aPath, std::u16string_view aReason)
{
    return FileMessage(aPath, texts::kCannotLoad, aReason);
}

TVexaThread::TVexaThread(TVexa& aVexa, TVexaBase& aVexaBase)
    : fVexa(aVexa)
    , fVexaBase(aVexaBase)
{
}

TVexaThread::~TVexaThread()
{
    Join();
}

void TVexaThread::Start()
{
    fThread = std::jthread([this] {
        Execute();
    });
}

void TVexaThread::Join()
{
    if (fThread.joinable())
        fThread.join();
}

void TVexaThread::Execute()
{
    fVexaBase.OnAdd = [this](TKyFileList&) {
        VexaBaseOnAdd();
    };
    fVexaBase.GetFileList();
    fVexaBase.OnAdd = nullptr;
    TVexa* vexa = &fVexa;
    fVexa.fDispatcher.Post(fVexa.fReceiver, [vexa] {
        vexa->ThreadOnTerminate();
    });
}

void TVexaThread::VexaBaseOnAdd()
{
    // The main thread hears of the scan at most every 100 ms. The clock is read every 64 entries (a scan
    // records one in a microsecond), so that a million entries do not cost a million clock reads.
    if (!fFirstEvent && ++fAddedSinceClock < 64)
        return;
    fAddedSinceClock = 0;
    const std::uint32_t now = TickCount();
    if (!fFirstEvent && now - fLastEvent <= 100)
        return;
    fFirstEvent = false;
    TVexa* vexa = &fVexa;
    // The worker waits while the main thread reads the catalogue under construction.
    fVexa.fDispatcher.Send(fVexa.fReceiver, [vexa] {
        if (vexa->OnThreadProcess)
            vexa->OnThreadProcess(*vexa);
    });
    fLastEvent = now;
}

TVexaStreamLoader::TVexaStreamLoader(TVexa& aVexa,
                                     std::string aPath,
                                     std::function<void(const TKyLoadResult&)> aOnComplete)
    : fVexa(aVexa)
    , fPath(std::move(aPath))
    , fOnComplete(std::move(aOnComplete))
{
    fResult.Path = fPath;
}

TVexaStreamLoader::~TVexaStreamLoader()
{
    if (fThread.joinable())
        fThread.join();
}

void TVexaStreamLoader::Start()
{
    fThread = std::jthread([this] {
        Execute();
    });
}

void TVexaStreamLoader::Execute()
{
    TKyFileBytes data;
    std::u16string readError;
    if (!ReadCatalogueFile(fPath, data, readError)) {
        fResult.Error = CatalogueFileError(fPath, readError);
    } else {
        fBase = fVexa.NewBase();
        std::u16string reason;
        fResult.Status = LoadCatalogueFile(*fBase, fPath, std::move(data), reason);
        if (fResult.Status == TKyLoadStatus::Damaged) {
            fBase.reset();
            fResult.Error = CatalogueFileError(fPath, reason);
        }
    }
    TVexa* vexa = &fVexa;
    fVexa.fDispatcher.Post(fVexa.fReceiver, [vexa] {
        vexa->LoaderOnTerminate();
    });
}

void TVexaStreamLoader::Complete()
{
    if (fBase) {
        fVexa.Install(std::move(fBase));
        fResult.Installed = true;
        if (fResult.Status == TKyLoadStatus::OldVersion && fVexa.OnMessage)
            fVexa.OnMessage(texts::kOldVersionFile);
    }
    if (fOnComplete)
        fOnComplete(fResult);
}

TVexa::TVexa(TKyFileSystem& aFileSystem, TKyMainThreadDispatcher& aDispatcher)
    : fFileSystem(aFileSystem)
    , fDispatcher(aDispatcher)
    , fReceiver(aDispatcher.Register())
    , fBase(NewBase())
{
}

TVexa::~TVexa()
{
    if (fBaseThread)
        fBaseThread->SetEscape(true);
    // Release a worker waiting in a progress event and drop completions not yet run; then wait for the workers.
    fDispatcher.Withdraw(fReceiver);
    fThread.reset();
    fLoader.reset();
}

void TVexa::GetFileList()
{
    if (fThread)
        return;
    fBaseThread = NewBase();
    fBaseThread->AssignConditions(*fBase);
    fThread = std::make_unique<TVexaThread>(*this, *fBaseThread);
    fThread->Start();
}

void TVexa::Stop()
{
    if (fThread && fBaseThread)
        fBaseThread->SetEscape(true);
}

void TVexa::ThreadOnTerminate()
{
    fThread->Join();
    fThread.reset();
    const bool settingsEdited = std::exchange(fSettingsEditedDuringScan, false);
    if (fBaseThread->Escape()) {
        fBaseThread.reset();
        return;
    }
    // The scan copied the settings when it started; edits made since live in the catalogue it replaces.
    if (settingsEdited)
        fBaseThread->AssignConditions(*fBase);
    Install(std::move(fBaseThread));
    fChanged = true;
    if (OnGetFileListComplete)
        OnGetFileListComplete(*this);
}

void TVexa::Install(std::unique_ptr<TVexaBase> aBase)
{
    if (OnBeforeInstall)
        OnBeforeInstall(*this);
    ++fGeneration;
    fBase = std::move(aBase);
    fChanged = false;
    // The catalogue replaced was freed just now, and the load's last temporaries (the saved name ranks, the
    // file's bytes) after its search index was made: hundreds of megabytes otherwise kept resident.
    ReturnFreeHeapPages();
}

void TVexa::LoaderOnTerminate()
{
    std::unique_ptr<TVexaStreamLoader> loader = std::move(fLoader); // lets the completion start another load
    loader->Complete();
}

bool TVexa::StartLoadFromFile(const std::string& aPath, std::function<void(const TKyLoadResult&)> aOnComplete)
{
    if (fLoader)
        return false;
    fLoader = std::make_unique<TVexaStreamLoader>(*this, aPath, std::move(aOnComplete));
    fLoader->Start();
    return true;
}

bool TVexa::ChangeName(TKyFile* aFile, std::u16string& aNewName)
{
    if (!fBase->ChangeName(aFile, aNewName))
        return false;
    SetChanged(); // a root's name is a setting a running scan must hand on
    return true;
}

TKyLoadStatus TVexa::LoadFromStream(TKyReadStream& aStream, std::u16string& aError)
{
    return LoadAndInstall([&](TVexaBase& aBase) {
        return aBase.LoadFromStream(aStream, aError);
    });
}

TKyLoadStatus TVexa::LoadAndInstall(const std::function<TKyLoadStatus(TVexaBase&)>& aLoad)
{
    std::unique_ptr<TVexaBase> base = NewBase();
    const TKyLoadStatus status = aLoad(*base);
    if (status == TKyLoadStatus::Damaged)
        return status;
    Install(std::move(base));
    if (status == TKyLoadStatus::OldVersion && OnMessage)
        OnMessage(texts::kOldVersionFile);
    return status;
}

bool TVexa::LoadFromFile(const std::string& aPath, std::u16string& aError)
{
    TKyFileBytes data;
    std::u16string readError;
    if (!ReadCatalogueFile(aPath, data, readError)) {
        aError = CatalogueFileError(aPath, readError);
        return false;
    }
    std::u16string reason;
    const auto load = [&](TVexaBase& aBase) {
        return LoadCatalogueFile(aBase, aPath, std::move(data), reason);
    };
    if (LoadAndInstall(load) == TKyLoadStatus::Damaged) {
        aError = CatalogueFileError(aPath, reason);
        return false;
    }
    return true;
}

bool TVexa::CanSaveTo(const std::string& aPath, std::u16string& aError)
{
    std::string target;
    int error = 0;
    if (ResolveReplaceTarget(aPath, kCatalogueMagic, target, error))
        return true;
    aError = SaveMessage(aPath, error);
    return false;
}

void TVexa::SaveToStream(TKyWriteStream& aStream)
{
    fChanged = false;
    fBase->SaveToStream(aStream);
}

bool TVexa::SaveToFile(const std::string& aPath, std::u16string& aError)
{
    const bool wasChanged = fChanged;
    // The image goes to the new file a few megabytes at a time as it is made, so the disk is busy before it is
    // complete.
    constexpr std::size_t kChunk = std::size_t(4) << 20;
    TKyAtomicFileWriter file(aPath, kCatalogueMagic);
    TKyContentHasher hasher; // for the name ranks kept with the file
    int error = 0;
    bool saved = file.Open(error);
    if (saved) {
        TKyWriteStream stream;
        stream.SetSink(
            [&](std::span<const std::uint8_t> aBytes) {
                hasher.Add(aBytes);
                return file.Write(aBytes, error);
            },
            kChunk);
        SaveToStream(stream);
        saved = stream.Flush() && file.Commit(error);
    }
    if (!saved) {
        fChanged = wasChanged; // nothing was saved, so the changes are still unsaved
        aError = SaveMessage(aPath, error);
        return false;
    }
    struct stat info {
    };
    if (stat(aPath.c_str(), &info) == 0)
        WriteRanksOf(*fBase, aPath, static_cast<std::uint64_t>(info.st_size), hasher.Value());
    return true;
}

} // namespace vexa
