#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <QWidget>

#include "ui/KyNotifyEvent.h"

class QAbstractButton;
class QComboBox;
class QMenu;
class QSplitter;
class QToolButton;

namespace vexa
{

class TKyComboButton;
class TKyImageList;
class TKyKeyValueList;
class TKyRegistry;

// The toolbar at the top of the main window: back, forward, upper folder and the search-mode and list-style
// split buttons on the left; the command option button, a splitter and the search box in the middle; search,
// update and the settings split button on the right. Any button but the settings one can be hidden; SetPanel
// lays the rest out again. It raises only OnCommandOptionChanged; the main window binds the buttons' clicks
// and hangs the popup menus on the split buttons, and the controller sets pictures and enabled states.
// The command options are the main window's list, shared with the controller; the button shows its visible
// items between "すべて" (no option) and "追加..." (store the search box's text as a new option).
class TFrameControlPanel final : public QWidget
{
public:
    explicit TFrameControlPanel(QWidget* aParent = nullptr);

    void SetImageList(const TKyImageList* aImageList); // not owned
    // A button's picture by image list index (-1: none); kept across SetImageList.
    void SetButtonImage(QAbstractButton* aButton, std::int32_t aIndex);
    static std::int32_t ButtonImage(const QAbstractButton* aButton); // -1: none
    // The menus the split buttons open (the popup's); the settings button's main part stays the main window's.
    void SetDropDownMenus(QMenu* aSearchMode, QMenu* aListViewStyle, QMenu* aProperty);

    // Lays the toolbar out after a button was shown or hidden.
    void SetPanel();
    void SetPanelLeft();
    void SetPanelRight();
    // Rebuilds the option menu from CommandOptionList and chooses "すべて" without raising anything.
    void SetCommandOptionList();
    void Update_ListViewStyle(std::int32_t aListViewStyle);

    // Reads the button visibilities, the option button's width and the command options from the open key;
    // a missing or damaged option list gives the three default options.
    void RegistryLoad(TKyRegistry& aReg);
    void RegistrySave(TKyRegistry& aReg) const;

    // The query fragment of the chosen option; empty for "すべて" and while the option button is hidden.
    std::u16string CommandOption() const;
    int CommandOptionWidth() const noexcept { return fCommandOptionWidth; } // logical pixels
    void SetCommandOptionWidth(int aWidth);

    QWidget* PanelLeftButtons() const noexcept { return fPanelLeftButtons; }
    QWidget* PanelRightButtons() const noexcept { return fPanelRightButtons; }
    QToolButton* BtnBack() const noexcept { return fBtnBack; }
    QToolButton* BtnForward() const noexcept { return fBtnForward; }
    QToolButton* BtnUpperFolder() const noexcept { return fBtnUpperFolder; }
    QToolButton* BtnSearchMode() const noexcept { return fBtnSearchMode; }
    QToolButton* BtnListViewStyle() const noexcept { return fBtnListViewStyle; }
    TKyComboButton* BtnCommandOption() const noexcept { return fBtnCommandOption; }
    QSplitter* SplitterSearch() const noexcept { return fSplitterSearch; }
    QComboBox* ESearch() const noexcept { return fESearch; }
    QToolButton* BtnSearch() const noexcept { return fBtnSearch; }
    QToolButton* BtnReload() const noexcept { return fBtnReload; }
    QToolButton* BtnProperty() const noexcept { return fBtnProperty; }

    static constexpr int FrameHeight = 26; // logical pixels, at least; a taller font makes the row taller
    static constexpr int ButtonWidth = 22;
    static constexpr int SplitButtonWidth = 42;
    static constexpr int EmptyPanelWidth = 3; // the left panel with every button hidden
    static constexpr int CommandOptionMinWidth = 100;

    TKyKeyValueList* CommandOptionList = nullptr; // not owned: the main window's, shared with the controller
    TKyNotifyEvent OnCommandOptionChanged;
    // A key pressed in the search box, before the box sees it; a handler that sets aKey to 0 swallows it.
    // Enter never reaches the box (it would add the text to the drop-down list).
    std::function<void(QObject* aSender, int& aKey, Qt::KeyboardModifiers aShift)> OnSearchKeyDown;

protected:
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
    QToolButton* NewButton(QWidget* aPanel, int aWidth, std::int32_t aImageIndex, const char* aHint);
    void On_BtnCommandOption_Change(QObject* aSender);
    void AddCommandOption();
    void SetDefaultCommandOptions();
    int RowHeight() const;

    QWidget* fPanelLeftButtons = nullptr;
    QToolButton* fBtnBack = nullptr;
    QToolButton* fBtnForward = nullptr;
    QToolButton* fBtnUpperFolder = nullptr;
    QToolButton* fBtnSearchMode = nullptr;
    QToolButton* fBtnListViewStyle = nullptr;
    QSplitter* fSplitterSearch = nullptr; // holds BtnCommandOption and ESearch
    TKyComboButton* fBtnCommandOption = nullptr;
    QComboBox* fESearch = nullptr;
    QWidget* fPanelRightButtons = nullptr;
    QToolButton* fBtnSearch = nullptr;
    QToolButton* fBtnReload = nullptr;
    QToolButton* fBtnProperty = nullptr;

    const TKyImageList* fImageList = nullptr; // not owned
    int fCommandOptionWidth = CommandOptionMinWidth; // what the user dragged it to; stored
    bool fNoEvent = false; // while the option menu is rebuilt
};

} // namespace vexa
