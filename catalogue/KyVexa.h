#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "catalogue/KyVexaBase.h"
#include "support/KyDispatcher.h"

namespace vexa
{

class TVexa;

// The scan worker: fills a fresh catalogue and reports progress on the main thread.
class TVexaThread final
{
public:
    TVexaThread(TVexa& aVexa, TVexaBase& aVexaBase);
    ~TVexaThread(); // joins

    void Start();
    void Join();

private:
    void Execute();
    void VexaBaseOnAdd();

    TVexa& fVexa;
    TVexaBase& fVexaBase; // owned by the holder
    bool fFirstEvent = true;
    std::uint32_t fLastEvent = 0; // milliseconds of the last progress event
    std::uint32_t fAddedSinceClock = 0; // entries added since the clock was last read
    std::jthread fThread;
};

// How a catalogue file load ended, for the loader's completion handler.
struct TKyLoadResult {
    std::string Path; // bytes
    bool Installed = false; // the file's catalogue is current now
    TKyLoadStatus Status = TKyLoadStatus::Damaged;
    std::u16string Error; // the message for the user when nothing was installed
};

// The loader worker: reads a catalogue file whole and parses it off the main thread.
class TVexaStreamLoader final
{
public:
    TVexaStreamLoader(TVexa& aVexa, std::string aPath, std::function<void(const TKyLoadResult&)> aOnComplete);
    ~TVexaStreamLoader(); // joins

    void Start();
    void Complete(); // main thread: installs what was read, then calls the completion handler

private:
    void Execute();

    TVexa& fVexa;
    std::string fPath;
    std::function<void(const TKyLoadResult&)> fOnComplete;
    std::unique_ptr<TVexaBase> fBase; // what was read; handed to the holder on the main thread
    TKyLoadResult fResult;
    std::jthread fThread;
};

// Holds the current catalogue and replaces it as a whole: a rescan or a load builds a new one on a worker and
// installs it on the main thread, so the current one never changes under a reader.
class TVexa final
{
public:
    TVexa(TKyFileSystem& aFileSystem, TKyMainThreadDispatcher& aDispatcher);
    ~TVexa(); // stops and joins a running scan or load; their results are dropped
    TVexa(const TVexa&) = delete;
    TVexa& operator=(const TVexa&) = delete;

    bool Changed() const noexcept { return fChanged; }
    // Settings of the catalogue (search folders, conditions) were edited in place: the next save keeps them, and
    // a scan running meanwhile hands them on to the catalogue it installs (they apply from the next scan).
    void SetChanged() noexcept
    {
        fChanged = true;
        if (fThread)
            fSettingsEditedDuringScan = true;
    }
    TVexaBase& Base() noexcept { return *fBase; }
    const TVexaBase& Base() const noexcept { return *fBase; }
    TVexaBase* BaseThread() noexcept { return fBaseThread.get(); } // the catalogue a scan is building

    std::function<void(TVexa&)> OnThreadProcess; // main thread, at most every 100 ms of a scan
    // Main thread, just before another catalogue replaces the current one (a scan's, a load's): whatever holds
    // entries of the current one drops them here, as they are freed right after.
    std::function<void(TVexa&)> OnBeforeInstall;
    std::function<void(TVexa&)> OnGetFileListComplete; // main thread, after a completed scan was installed
    std::function<void(const std::u16string&)> OnMessage; // main thread: a message the user must read

    void GetFileList(); // starts a rescan unless one runs
    void Stop(); // asks a running scan to stop; the current catalogue stays
    bool ReLoading() const noexcept { return fThread != nullptr; }
    // Counts the catalogues installed: an entry kept across a wait (a question, a nested event loop) is still
    // valid only while this has not moved.
    std::uint64_t Generation() const noexcept { return fGeneration; }
    bool Loading() const noexcept { return fLoader != nullptr; }

    [[nodiscard]] bool ChangeName(TKyFile* aFile, std::u16string& aNewName);

    // Reads a catalogue file body and installs it; a damaged one leaves the current catalogue as it was.
    TKyLoadStatus LoadFromStream(TKyReadStream& aStream, std::u16string& aError);
    [[nodiscard]] bool LoadFromFile(const std::string& aPath, std::u16string& aError);
    // Loads on the loader worker; aOnComplete runs on the main thread after the catalogue was installed,
    // and also when nothing was. False when a load is already running.
    bool StartLoadFromFile(const std::string& aPath, std::function<void(const TKyLoadResult&)> aOnComplete);
    void SaveToStream(TKyWriteStream& aStream);
    // Writes the catalogue to aPath, and its name ranks to the user's cache, which spares the next load of
    // aPath sorting the names. A link at aPath stays and its file is replaced; what is not a catalogue file (an
    // empty file aside) is not replaced, as CanSaveTo tells.
    [[nodiscard]] bool SaveToFile(const std::string& aPath, std::u16string& aError);
    // Whether a save to aPath may replace what stands there; false with the message for the user. A check before
    // a long scan: SaveToFile checks again.
    [[nodiscard]] static bool CanSaveTo(const std::string& aPath, std::u16string& aError);

    std::unique_ptr<TVexaBase> NewBase() const { return std::make_unique<TVexaBase>(fFileSystem); }

private:
    friend class TVexaThread;
    friend class TVexaStreamLoader;

    void Install(std::unique_ptr<TVexaBase> aBase);
    // aLoad fills a new catalogue; installed unless it is damaged, with the old-version message when it is old.
    TKyLoadStatus LoadAndInstall(const std::function<TKyLoadStatus(TVexaBase&)>& aLoad);
    void ThreadOnTerminate(); // main thread
    void LoaderOnTerminate(); // main thread

    TKyFileSystem& fFileSystem;
    TKyMainThreadDispatcher& fDispatcher;
    const TKyReceiverId fReceiver;
    std::unique_ptr<TVexaBase> fBase;
    std::unique_ptr<TVexaBase> fBaseThread;
    std::unique_ptr<TVexaThread> fThread;
    std::unique_ptr<TVexaStreamLoader> fLoader;
    bool fChanged = false;
    bool fSettingsEditedDuringScan = false;
    std::uint64_t fGeneration = 0;
};

// The message shown for a catalogue file that could not be used: the file's name and what is wrong.
std::u16string CatalogueFileError(const std::string& aPath, std::u16string_view aReason);

} // namespace vexa
