#pragma once

#include <QDialog>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace vexa
{

class TFrameProperty_Button;
class TFrameProperty_Column;
class TFrameProperty_Save;
class TFrameProperty_Search_Command;
class TFrameProperty_Search_Target;
class TFrameProperty_Thumbnail;
class TFrameProperty_Version;
class TFrameProperty_Window;
class TKyImageList;
class TVexaProperty;

// The settings dialog "Vexa 設定": a tree of pages by topic, the clicked node's page beside it and "OK" below.
// The pages apply their changes at once; the dialog only hosts them, applies stay-on-top on "OK" and remembers
// its own size. A page is made the first time its node is clicked and then kept, so showing it again shows what
// it showed before. Main thread only.
class TFormVexaProperty final : public QDialog
{
public:
    // aOwner is the main window (the version page closes it after starting the updater); aButtonImages is its
    // shared image list for the button page (not owned; may be null).
    TFormVexaProperty(QWidget* aOwner, const TKyImageList* aButtonImages);
    ~TFormVexaProperty() override;

    TVexaProperty* VexaProperty = nullptr; // set by the opener before the dialog is shown; not owned

    // Shows the page of the selected node, none for a topic node or no selection.
    void TreeViewClick();
    // Selects aNode (none: clears the selection) and shows its page, as a click does.
    void ClickNode(QTreeWidgetItem* aNode);

    QTreeWidget* TreeView() const noexcept { return fTreeView; }
    QPushButton* BtnOK() const noexcept { return fBtnOK; }
    QWidget* PanelFrame() const noexcept { return fPanelFrame; }
    QTreeWidgetItem* TreeNode_Display() const noexcept { return fTreeNode_Display; }
    QTreeWidgetItem* TreeNode_Search() const noexcept { return fTreeNode_Search; }
    QTreeWidgetItem* TreeNode_Window() const noexcept { return fTreeNode_Window; }
    QTreeWidgetItem* TreeNode_Button() const noexcept { return fTreeNode_Button; }
    QTreeWidgetItem* TreeNode_Column() const noexcept { return fTreeNode_Column; }
    QTreeWidgetItem* TreeNode_Search_Target() const noexcept { return fTreeNode_Search_Target; }
    QTreeWidgetItem* TreeNode_Save() const noexcept { return fTreeNode_Save; }
    QTreeWidgetItem* TreeNode_Search_Command() const noexcept { return fTreeNode_Search_Command; }
    QTreeWidgetItem* TreeNode_Thumbnail() const noexcept { return fTreeNode_Thumbnail; }
    QTreeWidgetItem* TreeNode_Version() const noexcept { return fTreeNode_Version; }

    // The pages made so far; null until first shown.
    TFrameProperty_Window* FrameProperty_Window() const noexcept { return fFrameProperty_Window; }
    TFrameProperty_Button* FrameProperty_Button() const noexcept { return fFrameProperty_Button; }
    TFrameProperty_Column* FrameProperty_Column() const noexcept { return fFrameProperty_Column; }
    TFrameProperty_Search_Target* FrameProperty_Search_Target() const noexcept { return fFrameProperty_Search_Target; }
    TFrameProperty_Save* FrameProperty_Save() const noexcept { return fFrameProperty_Save; }
    TFrameProperty_Search_Command* FrameProperty_Search_Command() const noexcept
    {
        return fFrameProperty_Search_Command;
    }
    TFrameProperty_Thumbnail* FrameProperty_Thumbnail() const noexcept { return fFrameProperty_Thumbnail; }
    TFrameProperty_Version* FrameProperty_Version() const noexcept { return fFrameProperty_Version; }

private:
    void InitControls();
    void SetTreeView();
    void HideAllFrame();
    void SetFrameProperty_Window();
    void SetFrameProperty_Button();
    void SetFrameProperty_Column();
    void SetFrameProperty_Search_Target();
    void SetFrameProperty_Save();
    void SetFrameProperty_Search_Command();
    void SetFrameProperty_Thumbnail();
    void SetFrameProperty_Version();
    void AddFrame(QWidget* aFrame);
    void BtnOKClick();
    void RegistryLoad();
    void RegistrySave();

    const TKyImageList* fButtonImages; // not owned
    QTreeWidget* fTreeView = nullptr;
    QWidget* fPanelFrame = nullptr;
    QPushButton* fBtnOK = nullptr;

    QTreeWidgetItem* fTreeNode_Display = nullptr; // topic nodes: no page
    QTreeWidgetItem* fTreeNode_Search = nullptr;
    QTreeWidgetItem* fTreeNode_Version = nullptr;
    QTreeWidgetItem* fTreeNode_Button = nullptr;
    QTreeWidgetItem* fTreeNode_Window = nullptr;
    QTreeWidgetItem* fTreeNode_Column = nullptr;
    QTreeWidgetItem* fTreeNode_Search_Target = nullptr;
    QTreeWidgetItem* fTreeNode_Save = nullptr;
    QTreeWidgetItem* fTreeNode_Search_Command = nullptr;
    QTreeWidgetItem* fTreeNode_Thumbnail = nullptr;

    // Children of the page area once made.
    TFrameProperty_Version* fFrameProperty_Version = nullptr;
    TFrameProperty_Button* fFrameProperty_Button = nullptr;
    TFrameProperty_Window* fFrameProperty_Window = nullptr;
    TFrameProperty_Column* fFrameProperty_Column = nullptr;
    TFrameProperty_Search_Target* fFrameProperty_Search_Target = nullptr;
    TFrameProperty_Save* fFrameProperty_Save = nullptr;
    TFrameProperty_Search_Command* fFrameProperty_Search_Command = nullptr;
    TFrameProperty_Thumbnail* fFrameProperty_Thumbnail = nullptr;
};

// Shows the modal settings dialog "Vexa 設定" over aOwner for the controller; the button page shows
// aButtonImages (the main window's shared image list, not owned; may be null). Returns the dialog's result.
int ShowVexaPropertyDialog(QWidget* aOwner, TVexaProperty& aProperty, const TKyImageList* aButtonImages);

} // namespace vexa
