#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "channel/ComMem.h"
#include "channel/KyMessageEndpoint.h"
#include "channel/KyRuntimeLock.h"
#include "support/KyDispatcher.h"
#include "thumbnails/KyDispatchTimer.h"
#include "thumbnails/KyProcessStart.h"
#include "thumbnails/UKyDB.h"
#include "thumbnails/UKyThumbnail.h"

namespace vexa
{

class TKyFile;
class TKyImageListIcon;
class TKyPicture;

// What the save-file dialog is asked to show.
struct TKySaveDialogOptions {
    std::u16string FileName;
    std::u16string Filter; // "description|pattern" pairs joined by '|'
    bool OverwritePrompt = false;
    bool HideReadOnly = false;
    bool EnableSizing = false;
};

// The platform's save-file dialog; the window wires in the real one, tests a fake.
class TKySaveDialogProvider
{
public:
    virtual ~TKySaveDialogProvider() = default;
    // True, with the chosen path (bytes, taken as typed: no extension added), when the user confirms.
    [[nodiscard]] virtual bool Execute(const TKySaveDialogOptions& aOptions, std::string& aFileName) = 0;
};

// Starts the thumbnail server "Opticor.ex_" from aFolder, in that folder; true when it was started.
[[nodiscard]] bool ServerExecute(TKyProcessStarter& aStarter, const std::string& aFolder);

// The main program's thumbnail client: requests for entries' pictures at the size of an icon list go to the cache
// first, then to the server, newest first, one cache look-up and one server request at a time.
//
// Main thread only. The owner handles FM_THUMBNAIL arriving at its endpoint (Handle) with SetThumbnail(lParam
// != 0) and then Next, calls Watch about once a second, and calls Clear before it releases the entries or icon
// lists that requests were made for: no request item, look-up answer or server answer reaches an entry after
// Clear. Answers are matched to their request by a serial number written into the record, never by a reference.
//
// Several clients (the window, command-line runs) share one server and one region. A client writes the region
// only while it holds the region lock, which it takes only once its server is running and keeps until its answer
// has been read or its server has ended; it holds the clients lock shared for its whole life, so that its close
// does not end a server others still use. A request whose server ends before answering goes to a new server.
//
// Nothing here sleeps or blocks on the caller's thread: a starting server, the region held by another client and a
// server too busy to take a request are awaited through the dispatcher (a timer's calls), and the answer is
// handled as it arrives. After an answer the next request goes out from the event loop, once the answer's
// handler has returned and the server has been told it was handled.
class TKyThumbnailDB final
{
public:
    using TClock = std::chrono::steady_clock;

    // Opens the channel and its locks; raises ECommonMemoryError, with the reason, when they cannot be used.
    TKyThumbnailDB(TKyMainThreadDispatcher& aDispatcher, TKyProcessStarter& aStarter);
    // Leaves the clients, asks a running server to close (it stays for other clients) and frees the cache, which
    // writes its headers.
    ~TKyThumbnailDB();
    TKyThumbnailDB(const TKyThumbnailDB&) = delete;
    TKyThumbnailDB& operator=(const TKyThumbnailDB&) = delete;

    void SetDBSave(bool aValue) noexcept { fDBSave = aValue; }
    bool DBSave() const noexcept { return fDBSave; }
    // Nothing for an empty path. Otherwise drops the open cache and, with DBSave, opens aPath (bytes) for
    // pictures of aWidth x aHeight. False when the file could not be used (see DBError); no cache is open then.
    [[nodiscard]] bool SetDB(const std::string& aPath, std::int32_t aWidth, std::int32_t aHeight);
    // Asks for a cache file name and opens it as SetDB does. False when the user cancelled or SetDB failed.
    bool SaveAs(TKySaveDialogProvider& aDialog, std::int32_t aWidth, std::int32_t aHeight);
    // The new picture size for the open cache, which empties itself when the size changes.
    void Size(std::int32_t aWidth, std::int32_t aHeight);

    void GetThumbnail(TKyFile& aFile, TKyImageListIcon& aImageList, bool aAddImageList);
    // Asks the server again, bypassing the cache; the new picture replaces the cached one.
    void ResetThumbnail(TKyFile& aFile, TKyImageListIcon& aImageList);
    // The server's answer. An answer whose record is not the one outstanding is ignored.
    void SetThumbnail(bool aSucceed);
    // After an answer was handled: the server queue goes on (from the event loop), unless the answer was not the
    // outstanding one's.
    void Next();
    // Empties both queues and forgets the look-up and server request outstanding. The server queue stays busy
    // while the server may still answer a request already posted, as the answer reads the channel's record.
    void Clear();
    // Sends a posted request whose server has ended again, to a new server (given up after ServerResends such
    // ends); asks a server that has not answered within AnswerWait to close (its request is then given up once
    // it has gone); collects ended servers.
    void Watch();

    // Nothing queued, nothing outstanding, and the cache has stored everything it was given.
    bool Idle() const noexcept;
    const std::string& Path() const noexcept { return fPath; }
    TKyDB* DB() const noexcept { return fDB.get(); }
    const TKyDBError& DBError() const noexcept { return fDBError; }
    TKyThumbnailItemList& ThumbnailItemList() noexcept { return fThumbnailItemList; }
    TKyThumbnailItemList& ThumbnailItemListServer() noexcept { return fThumbnailItemListServer; }
    TCommonMemoryStream& Stream() noexcept { return *fStrm; }

    TKyEndpointHandle Handle = 0; // the owner's endpoint, where answers are sent
    std::string ServerFolder; // bytes; where the server program is; the running program's own folder
    std::chrono::milliseconds ServerWait{10000}; // for a started server's endpoint to appear
    // For a posted request's answer, before the server is closed; a request not posted within AnswerWait +
    // ServerWait (the region held by others, a server too busy to take it) is given up.
    std::chrono::milliseconds AnswerWait{60000};
    std::int32_t ServerResends = 3; // times a request goes to a new server after its server ended unanswered
    std::function<TClock::time_point()> Clock; // steady_clock::now unless a test sets it

    // A cached picture for a request that wants it in its icon list.
    std::function<void(TKyThumbnailDB& aSender, TKyPicture& aBmp, TKyImageListIcon& aImageList, TKyFile& aFile)>
        OnGetImage;
    // After a pending request was dispatched, and after Clear.
    std::function<void(TKyThumbnailDB& aSender)> OnRequest;

private:
    // Where the outstanding server request is.
    enum class TServerStage {
        Idle, // none, or one forgotten by Clear whose answer may still come (the server queue stays busy)
        Starting, // its server was started and is awaited
        Region, // its server runs; another client's request is in the region
        Busy, // its server took no more connections; tried again shortly
        Posted, // written and posted; the answer is awaited
    };

    void Request();
    void RequestOnce();
    void RequestServer();
    // Each step goes on with fServerItem as far as it can without waiting; false when the item is to be given up.
    bool SendToServer(); // finds or starts the server
    bool TakeRegion(); // the server runs: the region, when no other client has it
    bool PostRequest(); // the region is held: writes and posts the record
    bool SendAgain(); // the server ended before taking the request: a new one, while resends are left
    void Wait(TServerStage aStage, std::chrono::milliseconds aPoll);
    void On_Timer();
    bool WaitingStage() const noexcept;
    void StopWaiting() noexcept; // leaves a waiting stage without posting
    void UnlockRegion() noexcept;
    void EndServerRequest() noexcept; // no answer is awaited any more: the region is free for others
    void On_Server_Ended(); // the server that had the request ended without answering
    void On_DB_GetImgItem(TKyDB& aSender, TKyImgItem& aImgItem);
    void DropServerItem(); // the entry will have no picture; the server queue goes on
    void RescueLookup(); // the look-up will not be answered: its item goes to the server queue
    std::uint64_t NewToken() noexcept;
    TClock::time_point Now() const { return Clock ? Clock() : TClock::now(); }

    TKyThumbnailItemList fThumbnailItemList; // pending: every request starts here; busy while a look-up runs
    TKyThumbnailItemList fThumbnailItemListServer; // busy while a server request is outstanding
    bool fDBSave = false;
    std::unique_ptr<TKyDB> fDB;
    TKyDBError fDBError;
    std::unique_ptr<TCommonMemoryStream> fStrm;
    std::string fPath; // bytes; empty until set
    TKyMainThreadDispatcher& fDispatcher;
    const TKyReceiverId fReceiver; // for the step after an answer
    TKyProcessStarter& fStarter;

    std::unique_ptr<TKyThumbnailItem> fLookupItem; // the look-up outstanding; nullptr once forgotten
    std::uint64_t fLookupToken = 0; // carried as the look-up's Data; 0: none outstanding
    std::unique_ptr<TKyThumbnailItem> fServerItem; // the server request outstanding; nullptr once forgotten
    std::uint64_t fServerToken = 0; // Data of the record posted and not answered yet; 0: none
    TKyEndpointHandle fServerTarget = 0; // the server it was posted to
    TClock::time_point fServerDeadline{};
    TServerStage fStage = TServerStage::Idle;
    TClock::time_point fWaitDeadline{}; // Starting: for the started server
    TClock::time_point fPostDeadline{}; // Region and Busy: for posting fServerItem at all
    std::int32_t fServerRestarts = 0; // servers started again in this Starting stage
    std::unique_ptr<TKyDispatchTimer> fTimer; // drives the waiting stages
    bool fServerCloseAsked = false;
    std::int32_t fServerResendCount = 0; // times fServerItem was sent again
    TKyRuntimeLock fRegionLock; // exclusive while fServerToken is set
    TKyRuntimeLock fRegionWaitLock; // shared while this client waits for the region lock
    bool fRegionYield = false; // others waited when this client let go of the region last
    TKyRuntimeLock fClientsLock; // shared for the client's life
    std::uint64_t fNextSerial = 1;
    bool fInRequest = false;
    bool fRequestAgain = false;
};

} // namespace vexa
