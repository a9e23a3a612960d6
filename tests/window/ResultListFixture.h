#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QString>
#include <QWidget>
#include <gtest/gtest.h>

#include "catalogue/KyFileTypes.h"

namespace vexa
{

class TFrameControlPanel;
class TKyColumnList;
class TKyCommand;
class TKyDirTreeView;
class TKyFile;
class TKyFileExtNameList;
class TKyFileHistoryList;
class TKyFileList;
class TKyImageListIcon;
class TKyKeyValueList;
class TKyListView;
class TKyMessageEndpoint;
class TKyPosixFileSystem;
class TKyPosixProcessStarter;
class TKyQtDispatcher;
class TKyQtEndpointNotifier;
class TKyResultList;
class TKyShellIconProvider;
class TKyStatusBar;
class TKyThumbnailDB;
class TKyVexaCommand;
class TKyVexaSearchHistory;
class TVexa;
class TVexaPopup;
class TVexaProperty;

namespace testing
{

// The result list as the window wires it: a real controller, list view, popup, folder tree and thumbnail client
// (whose server is the built Opticor.ex_), over a catalogue scanned from a folder the test fills first.
class ResultListFixture : public ::testing::Test
{
protected:
    ResultListFixture();
    ~ResultListFixture() override;

    // A file below the tree (bytes, '/' separated), made with its folders; its content is its name.
    std::string MakeFile(const std::string& aRelative);
    // Scans the tree into the catalogue, then lists the entries whose names hold aQuery, sorted by name.
    void ScanAndSearch(const std::u16string& aQuery);
    void Search(const std::u16string& aQuery);
    // Scans the tree again, as 「更新」 does, and waits for the new catalogue; it replaces the listed entries.
    void Rescan();

    // The paths of the result's rows, as the list shows them (bytes).
    std::vector<std::string> RowPaths() const;
    TKyFile* Row(int aIndex) const;
    int RowOf(const std::string& aRelative) const; // -1: not a row
    QString Caption(int aIndex) const; // header column 0 of the row
    void Select(const std::vector<int>& aRows);
    std::string Full(const std::string& aRelative) const { return fFolder + "/" + aRelative; }
    // Answers the next message box with its Yes or No button and keeps its text.
    void AnswerNextMessageBox(bool aYes);

    std::string fFolder; // the scanned tree, bytes
    QString fMessageText; // the last message box answered

    QWidget fMainForm;
    std::unique_ptr<TKyQtDispatcher> fDispatcher;
    std::unique_ptr<TKyPosixFileSystem> fFileSystem;
    std::unique_ptr<TVexaPopup> fVexaPopup;
    TFrameControlPanel* fFrameControlPanel = nullptr; // children of the main form
    TKyListView* fListView = nullptr;
    TKyDirTreeView* fTreeView = nullptr;
    TKyStatusBar* fStatusBar = nullptr;
    std::unique_ptr<TKyShellIconProvider> fShellIcons;
    std::unique_ptr<TKyImageListIcon> fSmallIcons;
    std::unique_ptr<TKyImageListIcon> fLargeIcons;
    std::unique_ptr<TKyKeyValueList> fCommandOptionList;
    std::unique_ptr<TKyColumnList> fColumns;
    std::unique_ptr<TVexa> fVexa;
    std::unique_ptr<TKyFileHistoryList> fFileHistory;
    std::unique_ptr<TKyCommand> fCommand;
    std::unique_ptr<TKyVexaCommand> fVexaCommand;
    std::unique_ptr<TKyFileList> fFileList;
    std::unique_ptr<TKyVexaSearchHistory> fHistory;
    std::unique_ptr<TKyFileExtNameList> fExtNames;
    std::unique_ptr<TKyMessageEndpoint> fEndpoint;
    std::unique_ptr<TKyQtEndpointNotifier> fEndpointNotifier;
    std::unique_ptr<TKyPosixProcessStarter> fStarter;
    std::unique_ptr<TKyThumbnailDB> fThumbnailDB;
    std::unique_ptr<TVexaProperty> fProperty;
    std::unique_ptr<TKyResultList> fResultList;
};

} // namespace testing
} // namespace vexa
