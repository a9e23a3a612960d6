#pragma once

#include <functional>
#include <string>

#include <QMessageBox>
#include <QWidget>

#include "ui/settings/KyElidedLabel.h"

class QTreeWidget;
class QPushButton;

namespace vexa
{

class TVexaProperty;

// The page "保存": the open catalogue file, open, save as, the recent files, and the desktop's association of
// catalogue files with Vexa. Every command goes to the controller; the page then shows the new state.
class TFrameProperty_Save final : public QWidget
{
public:
    explicit TFrameProperty_Save(QWidget* aParent = nullptr);
    ~TFrameProperty_Save() override;

    // Keeps the controller (not owned) and fills the page from the current settings.
    void SetVexaProperty(TVexaProperty& aValue);
    // The open file and the recent list from the controller's file history.
    void SetValue();

    QLabel* LActiveFile() const noexcept { return fLActiveFile; }
    QPushButton* Button6() const noexcept { return fButton6; } // "開く"
    QPushButton* BtnSaveAs() const noexcept { return fBtnSaveAs; }
    QTreeWidget* ListViewVexaPath() const noexcept { return fListViewVexaPath; } // row i: history entry i + 1
    QPushButton* Button5() const noexcept { return fButton5; } // "リストから削除"
    QPushButton* Button3() const noexcept { return fButton3; } // "関連付け"
    QPushButton* Button4() const noexcept { return fButton4; } // "削除" of the association

    // Tells the outcome of the association; a message box over the page unless a test replaces it.
    std::function<void(QMessageBox::Icon aIcon, const std::u16string& aText)> OnShowMessage;

protected:
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
    void SetVexaCashPathList();
    void On_Button6_Click();
    void On_BtnSaveAs_Click();
    void On_ListViewVexaPath_Open();
    void DeleteHistory();
    void On_Button3_Click();
    void On_Button4_Click();

    TVexaProperty* fVexaProperty = nullptr;
    TKyElidedLabel* fLActiveFile = nullptr; // the controls are owned by the page
    QPushButton* fButton6 = nullptr;
    QPushButton* fBtnSaveAs = nullptr;
    QTreeWidget* fListViewVexaPath = nullptr;
    QPushButton* fButton5 = nullptr;
    QPushButton* fButton3 = nullptr;
    QPushButton* fButton4 = nullptr;
};

} // namespace vexa
