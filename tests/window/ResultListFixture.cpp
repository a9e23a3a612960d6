/*
 * Builds the result list the way the window wires it: real widgets under one top-level form and a
 * controller that holds pointers to all of them. It then offers helpers that fill a folder with
 * files, scan it into the catalogue, search it, and drive selection and message boxes. Order
 * matters in construction: every owned object must exist before Wire hands its address to the
 * controller, and the result list is made and bound last. The thumbnail client exists only when
 * the message endpoint opens, so fThumbnailDB may stay null. Teardown clears thumbnail requests,
 * then frees the result list and the controller before the other members go.
 */
#include "tests/window/ResultListFixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "catalogue/KyFileList.h"
#include "catalogue/KyVexa.h"
#include "catalogue/scan/KyPosixFileSystem.h"
#include "channel/KyMessageEndpoint.h"
#include "channel/KyVexaResource.h"
#include "controller/KestrinColumn.h"
#include "controller/KyFileExtNameList.h"
#include "controller/KyMimeTypeName.h"
#include "controller/KyVexaProperty.h"
#include "platform/KyQtDispatcher.h"
#include "platform/KyQtEndpointNotifier.h"
#include "query/KyCommand.h"
#include "query/KyFileHistoryList.h"
#include "query/KyVexaCommand.h"
#include "query/KyVexaHistory.h"
#include "support/KyKeyValueList.h"
#include "support/KyUnicode.h"
#include "tests/TestHome.h"
#include "thumbnails/KyImageListIcon.h"
#include "thumbnails/KyProcessStart.h"
#include "thumbnails/KyThumbnailDB.h"
#include "ui/KyDirTreeView.h"
#include "ui/KyListView.h"
#include "ui/KyStatusBar.h"
#include "ui/KyVexaPopup.h"
#include "ui/UnitFrameControlPanel.h"
#include "ui/window/KyResultList.h"

namespace vexa::testing
{

namespace
{

namespace fs = std::filesystem;

// An icon whose corners are transparent: a solid square in the middle half.
class TSquareIcons final : public TKyShellIconProvider
{
public:
    // All three lookups draw the same picture, so every row gets the same icon whatever its path
    // or extension.
    void GetShellIconFromPath(std::u16string_view, TKyPicture& aBmp) override { Draw(aBmp); }
    void GetShellIconFromExt(std::u16string_view, TKyPicture& aBmp) override { Draw(aBmp); }
    void GetShellIconDefaultFolder(TKyPicture& aBmp) override { Draw(aBmp); }

private:
    static void Draw(TKyPicture& aBmp)
    {
        // Fills the middle half in both axes: for a 96 by 96 picture, x and y run from 24 to 71,
        // which leaves a 24-pixel border untouched.
        for (std::int32_t y = aBmp.Height() / 4; y < aBmp.Height() * 3 / 4; ++y) {
            for (std::int32_t x = aBmp.Width() / 4; x < aBmp.Width() * 3 / 4; ++x)
                aBmp.SetPixel(x, y, 0xFF2060A0u);
        }
    }
};

} // namespace

ResultListFixture::ResultListFixture()
{
    // fFolder is the root that Full, MakeFile and Rescan build on.
    fFolder = MakeTestFolder();
    fMainForm.resize(900, 600);
    fDispatcher = std::make_unique<TKyQtDispatcher>();
    fFileSystem = std::make_unique<TKyPosixFileSystem>();
    fVexaPopup = std::make_unique<TVexaPopup>();
    fFrameControlPanel = new TFrameControlPanel(&fMainForm);
    // Widgets made with the main form as parent are deleted by it, which is why they are raw
    // pointers while the rest are held by unique_ptr.
    fListView = new TKyListView(&fMainForm);
    fListView->setGeometry(0, 40, 900, 560);
    fListView->SetMultiSelect(true);
    fTreeView = new TKyDirTreeView(&fMainForm);
    // The tree and status bar are wired but hidden, so the list alone fills the visible form.
    fTreeView->hide();
    fStatusBar = new TKyStatusBar(&fMainForm);
    fStatusBar->hide();
    fShellIcons = std::make_unique<TSquareIcons>();
    fSmallIcons = std::make_unique<TKyImageListIcon>(*fShellIcons);
    fLargeIcons = std::make_unique<TKyImageListIcon>(*fShellIcons);
    // The large image list and the list's icon view share the 96 by 96 size, so the icon pictures
    // fit their cells.
    fLargeIcons->SetIconSize(96, 96);
    fListView->SetLargeIconSize(QSize(96, 96));
    fTreeView->SetImages(fSmallIcons.get());

    fCommandOptionList = std::make_unique<TKyKeyValueList>();
    fFrameControlPanel->CommandOptionList = fCommandOptionList.get();
    fColumns = std::make_unique<TKyColumnList>();
    fColumns->AddDefaultColumns();
    fColumns->SetListView(fListView);
    // The catalogue keeps the file system and dispatcher by reference; both are declared earlier,
    // so they are destroyed after it.
    fVexa = std::make_unique<TVexa>(*fFileSystem, *fDispatcher);
    fFileHistory = std::make_unique<TKyFileHistoryList>();
    fCommand = std::make_unique<TKyCommand>();
    fVexaCommand = std::make_unique<TKyVexaCommand>();
    fFileList = std::make_unique<TKyFileList>();
    fHistory = std::make_unique<TKyVexaSearchHistory>();
    fExtNames = std::make_unique<TKyFileExtNameList>(&MimeTypeName);

    fEndpoint = std::make_unique<TKyMessageEndpoint>();
    // If the endpoint does not open, no thumbnail client is built and ThumbnailDB is wired as
    // null; tests treat a null fThumbnailDB as idle.
    if (fEndpoint->Open()) {
        fEndpointNotifier = std::make_unique<TKyQtEndpointNotifier>(*fEndpoint);
        fStarter = std::make_unique<TKyPosixProcessStarter>();
        fThumbnailDB = std::make_unique<TKyThumbnailDB>(*fDispatcher, *fStarter);
        fThumbnailDB->Handle = fEndpoint->Handle();
        // The environment variable chooses where the thumbnail server's program is looked for;
        // otherwise the program folder is used.
        const char* programs = std::getenv("VEXA_PROGRAM_DIR");
        fThumbnailDB->ServerFolder = programs != nullptr ? programs : KyProgramFolder();
        fEndpoint->OnMessage = [this](const TKyMessage& aMessage) {
            // Thumbnail messages are forwarded only while the result list exists, since one can
            // arrive before it is made or after it is reset.
            if (aMessage.Msg == FM_THUMBNAIL && fResultList)
                fResultList->On_FMThumbnail(aMessage.LParam);
        };
    }

    fProperty = std::make_unique<TVexaProperty>(&fMainForm);
    TVexaProperty& property = *fProperty;
    // Wire gets borrowed pointers only; each object passed must outlive fProperty, which the
    // destructor resets before the members are freed.
    property.Wire({.FrameControlPanel = fFrameControlPanel,
                   .ListViewColumn = fColumns.get(),
                   .VexaPopup = fVexaPopup.get(),
                   .CommandOptionList = fCommandOptionList.get(),
                   .Vexa = fVexa.get(),
                   .VexaFileHistoryList = fFileHistory.get(),
                   .Command = fCommand.get(),
                   .FileList = fFileList.get(),
                   .History = fHistory.get(),
                   .VexaCommand = fVexaCommand.get(),
                   .ListView = fListView,
                   .TreeView = fTreeView,
                   .ImageList_SmallIcon = fSmallIcons.get(),
                   .ImageList_LargeIcon = fLargeIcons.get(),
                   .ThumbnailDB = fThumbnailDB.get(),
                   .StatusBar = fStatusBar});
    // Yes/no questions put through the controller are answered No at once, so none of them blocks
    // a test.
    property.OnAskYesNo = [](const std::u16string&, const std::u16string&) {
        return false;
    };

    fResultList = std::make_unique<TKyResultList>(fMainForm, property, *fExtNames);
    fResultList->Bind();
    // Showing the form gives the views real geometry, which clicks at visual rectangles and
    // viewport grabs need.
    fMainForm.show();
}

ResultListFixture::~ResultListFixture()
{
    // As the window does: no request outlives the entries and icon lists it was made for.
    if (fThumbnailDB)
        fThumbnailDB->Clear();
    // The result list goes before the controller it was made with.
    fResultList.reset();
    fProperty.reset();
}

std::string ResultListFixture::MakeFile(const std::string& aRelative)
{
    const std::string path = Full(aRelative);
    fs::create_directories(fs::path(path).parent_path());
    // The content is the relative name, so file sizes follow name lengths: "xa" holds 2 bytes and
    // "xbbbb" holds 5.
    std::ofstream(path) << aRelative;
    return path;
}

void ResultListFixture::ScanAndSearch(const std::u16string& aQuery)
{
    Rescan();
    Search(aQuery);
}

void ResultListFixture::Rescan()
{
    // The tree root is added only once, so repeated rescans do not list the folder twice.
    if (fVexa->Base().RootDirs().Count() == 0)
        fVexa->Base().RootDirs().AddKeyValue(u"tree", DecodeFileName(fFolder));
    bool complete = false;
    // The controller's own completion hook is chained and put back afterwards, so the wait adds a
    // flag without cutting off the list's update.
    const auto controllerHook = fVexa->OnGetFileListComplete;
    fVexa->OnGetFileListComplete = [&complete, controllerHook](TVexa& aSender) {
        if (controllerHook)
            controllerHook(aSender);
        complete = true;
    };
    fProperty->Reload();
    // qWaitFor spins the event loop, which lets the scan finish, for up to a minute.
    ASSERT_TRUE(QTest::qWaitFor(
        [&complete] {
            return complete;
        },
        60000));
    fVexa->OnGetFileListComplete = controllerHook;
}

void ResultListFixture::Search(const std::u16string& aQuery)
{
    // Every search here is sorted by name, which gives the rows the name order the tests index by.
    fProperty->Search(aQuery, nullptr, TKySortType::stName, true, TKyVexaSearchMode::smAll);
}

std::vector<std::string> ResultListFixture::RowPaths() const
{
    std::vector<std::string> paths;
    // Row paths are read from fFileList by index, bounded by the list view's row count.
    for (int i = 0; i < fListView->Count(); ++i)
        paths.push_back(EncodeFileName(fFileList->GetFile(i)->Path()));
    return paths;
}

TKyFile* ResultListFixture::Row(int aIndex) const
{
    return fFileList->GetFile(aIndex);
}

int ResultListFixture::RowOf(const std::string& aRelative) const
{
    const std::vector<std::string> paths = RowPaths();
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (paths[i] == Full(aRelative))
            return static_cast<int>(i);
    }
    // -1 lets callers check the index with ASSERT_GE before using it.
    return -1;
}

QString ResultListFixture::Caption(int aIndex) const
{
    const TKyListItem* item = fListView->RowData(aIndex);
    // Missing row data gives an empty caption.
    return item != nullptr ? item->Caption : QString();
}

void ResultListFixture::Select(const std::vector<int>& aRows)
{
    // Clearing first makes the selection exactly aRows; the last row given becomes the focused
    // one.
    fListView->SelectClear();
    for (const int row : aRows)
        fListView->SetSelected(row, true);
    if (!aRows.empty())
        fListView->SetFocusedIndex(aRows.back());
}

void ResultListFixture::AnswerNextMessageBox(bool aYes)
{
    // A zero delay runs the lambda from inside the modal box's event loop, since the command that
    // opens the box blocks until it is answered.
    QTimer::singleShot(0, [this, aYes]() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        fMessageText = box->text();
        // The box's text is kept before the click, so tests can check which files the box named.
        box->button(aYes ? QMessageBox::Yes : QMessageBox::No)->click();
    });
}

} // namespace vexa::testing
