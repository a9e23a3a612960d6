/*
 * Builds the settings dialog: a page tree on the left of a splitter, a page area on the right and
 * an OK button below. Choosing a node hides every page and shows the chosen one. A page is created
 * the first time it is chosen and is handed the TVexaProperty. Every page except the version page
 * needs VexaProperty, which ShowVexaPropertyDialog sets between construction and exec. The
 * dialog's size is read from the settings store when the dialog is built and written back under
 * the same names when it is destroyed.
 */
#include "ui/settings/UnitFormVexaProperty.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "controller/KyVexaProperty.h"
#include "platform/KyQtSettingsStore.h"
#include "support/KyRegistry.h"
#include "ui/settings/UnitFramePropertyButton.h"
#include "ui/settings/UnitFramePropertyColumn.h"
#include "ui/settings/UnitFramePropertySave.h"
#include "ui/settings/UnitFramePropertySearchCommand.h"
#include "ui/settings/UnitFramePropertySearchTarget.h"
#include "ui/settings/UnitFramePropertyThumbnail.h"
#include "ui/settings/UnitFramePropertyVersion.h"
#include "ui/settings/UnitFramePropertyWindow.h"

namespace vexa
{

namespace
{

constexpr char kCaption[] = "Vexa 設定";
constexpr char kOK[] = "OK";

// Logical pixels, which Qt scales by the screen's device pixel ratio.
constexpr int kClientWidth = 559;
constexpr int kClientHeight = 445;
constexpr int kTreeWidth = 150;
constexpr int kTreeIndent = 19;
// 31 fits the 25-pixel OK button between two 3-pixel margins.
constexpr int kBottomHeight = 31;
constexpr int kOKWidth = 75;
constexpr int kOKHeight = 25;
constexpr int kMargin = 3;

} // namespace

TFormVexaProperty::TFormVexaProperty(QWidget* aOwner, const TKyImageList* aButtonImages)
    : QDialog(aOwner)
    , fButtonImages(aButtonImages)
{
    // The controls must exist first, because RegistryLoad resizes the dialog and SetTreeView fills
    // fTreeView.
    InitControls();
    // As the form is created: its remembered size, then the page tree.
    RegistryLoad();
    SetTreeView();
}

TFormVexaProperty::~TFormVexaProperty()
{
    // Saving in the destructor writes the size however the dialog ends, whether by OK or by
    // closing the window.
    RegistrySave();
}

void TFormVexaProperty::InitControls()
{
    setWindowTitle(QString::fromUtf8(kCaption));
    resize(kClientWidth, kClientHeight);

    auto* layout = new QVBoxLayout(this);
    // There are no outer margins; the tree panel and the bottom row add their own.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setOpaqueResize(true);
    splitter->setChildrenCollapsible(false);
    auto* treePanel = new QWidget(splitter);
    auto* treeLayout = new QVBoxLayout(treePanel);
    // The tree panel has no right margin, so the splitter handle sits directly beside the tree.
    treeLayout->setContentsMargins(kMargin, kMargin, 0, kMargin);
    fTreeView = new QTreeWidget(treePanel);
    fTreeView->setHeaderHidden(true);
    fTreeView->setColumnCount(1);
    fTreeView->setIndentation(kTreeIndent);
    fTreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fTreeView->setSelectionMode(QAbstractItemView::SingleSelection);
    // The chosen page's node stays marked while the focus is on the page.
    QPalette palette = fTreeView->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive,
                     QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    fTreeView->setPalette(palette);
    treeLayout->addWidget(fTreeView);
    fPanelFrame = new QWidget(splitter);
    // The page area takes the window background that the pages are drawn on.
    fPanelFrame->setBackgroundRole(QPalette::Window);
    auto* frameLayout = new QVBoxLayout(fPanelFrame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    splitter->addWidget(treePanel);
    splitter->addWidget(fPanelFrame);
    // Only the page side grows when the dialog is resized; the tree keeps its width.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    // The first split gives 150 + 3 = 153 pixels to the tree panel and 559 − 153 = 406 to the
    // pages.
    splitter->setSizes({kTreeWidth + kMargin, kClientWidth - kTreeWidth - kMargin});
    layout->addWidget(splitter, 1);

    auto* bottom = new QWidget(this);
    bottom->setFixedHeight(kBottomHeight);
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    bottomLayout->addStretch(1);
    fBtnOK = new QPushButton(QString::fromUtf8(kOK), bottom);
    fBtnOK->setFixedSize(kOKWidth, kOKHeight);
    bottomLayout->addWidget(fBtnOK);
    layout->addWidget(bottom);

    connect(fBtnOK, &QPushButton::clicked, this, [this] {
        BtnOKClick();
    });
    // This listens to the selection change rather than a click, so keyboard moves and ClickNode's
    // setCurrentItem also switch pages.
    connect(fTreeView, &QTreeWidget::itemSelectionChanged, this, [this] {
        TreeViewClick();
    });
}

void TFormVexaProperty::SetTreeView()
{
    const auto node = [this](QTreeWidgetItem* aParent, const char* aCaption) {
        auto* item = aParent ? new QTreeWidgetItem(aParent) : new QTreeWidgetItem(fTreeView);
        item->setText(0, QString::fromUtf8(aCaption));
        return item;
    };
    // 表示 and 検索 are topic nodes that open no page themselves. Their children open pages, as do the
    // top nodes サムネイル and バージョン情報.
    fTreeNode_Display = node(nullptr, "表示");
    fTreeNode_Window = node(fTreeNode_Display, "ウィンドウ");
    fTreeNode_Button = node(fTreeNode_Display, "ボタン");
    fTreeNode_Column = node(fTreeNode_Display, "リスト");
    fTreeNode_Search = node(nullptr, "検索");
    fTreeNode_Search_Target = node(fTreeNode_Search, "対象フォルダ");
    fTreeNode_Save = node(fTreeNode_Search, "保存");
    fTreeNode_Search_Command = node(fTreeNode_Search, "コマンド");
    fTreeNode_Thumbnail = node(nullptr, "サムネイル");
    fTreeNode_Version = node(nullptr, "バージョン情報");
    fTreeView->expandAll();
    // No node is made current at start, so the page area starts empty.
    fTreeView->setCurrentItem(nullptr, 0, QItemSelectionModel::NoUpdate);
}

void TFormVexaProperty::ClickNode(QTreeWidgetItem* aNode)
{
    // The selection is cleared first. With a null aNode nothing stays selected and the area
    // empties; with a node, setCurrentItem selects it in single-selection mode.
    fTreeView->clearSelection();
    if (aNode)
        fTreeView->setCurrentItem(aNode);
    TreeViewClick();
}

void TFormVexaProperty::TreeViewClick()
{
    // One repaint for the whole switch, not one per hidden and shown page.
    setUpdatesEnabled(false);
    HideAllFrame();
    const QList<QTreeWidgetItem*> selected = fTreeView->selectedItems();
    // Only the first selected item counts; single selection allows at most one.
    QTreeWidgetItem* node = selected.isEmpty() ? nullptr : selected.first();
    if (node == nullptr) {
        // a topic node or no node: the page area stays empty
    } else if (node == fTreeNode_Window) {
        SetFrameProperty_Window();
    } else if (node == fTreeNode_Button) {
        SetFrameProperty_Button();
    } else if (node == fTreeNode_Column) {
        SetFrameProperty_Column();
    } else if (node == fTreeNode_Search_Target) {
        SetFrameProperty_Search_Target();
    } else if (node == fTreeNode_Save) {
        SetFrameProperty_Save();
    } else if (node == fTreeNode_Search_Command) {
        SetFrameProperty_Search_Command();
    } else if (node == fTreeNode_Thumbnail) {
        SetFrameProperty_Thumbnail();
    } else if (node == fTreeNode_Version) {
        SetFrameProperty_Version();
    }
    setUpdatesEnabled(true);
}

void TFormVexaProperty::HideAllFrame()
{
    // Pages that have not been created yet are null and are skipped.
    for (QWidget* frame : std::initializer_list<QWidget*>{fFrameProperty_Version,
                                                          fFrameProperty_Button,
                                                          fFrameProperty_Window,
                                                          fFrameProperty_Column,
                                                          fFrameProperty_Search_Target,
                                                          fFrameProperty_Save,
                                                          fFrameProperty_Search_Command,
                                                          fFrameProperty_Thumbnail})
        if (frame)
            frame->hide();
}

void TFormVexaProperty::AddFrame(QWidget* aFrame)
{
    // All created pages share the frame's layout. Only one is visible, because HideAllFrame hides
    // the others before each switch.
    fPanelFrame->layout()->addWidget(aFrame);
}

void TFormVexaProperty::SetFrameProperty_Window()
{
    if (!fFrameProperty_Window) {
        // Without VexaProperty no page is created and the area stays empty; choosing the node
        // again tries again.
        if (!VexaProperty)
            return;
        fFrameProperty_Window = new TFrameProperty_Window(fPanelFrame);
        AddFrame(fFrameProperty_Window);
        fFrameProperty_Window->SetVexaProperty(*VexaProperty);
    }
    fFrameProperty_Window->show();
}

void TFormVexaProperty::SetFrameProperty_Button()
{
    if (!fFrameProperty_Button) {
        if (!VexaProperty)
            return;
        fFrameProperty_Button = new TFrameProperty_Button(fPanelFrame);
        AddFrame(fFrameProperty_Button);
        // The button page also gets the image list that was passed to the dialog's constructor.
        fFrameProperty_Button->SetImageList(fButtonImages);
        fFrameProperty_Button->SetVexaProperty(*VexaProperty);
    }
    fFrameProperty_Button->show();
}

void TFormVexaProperty::SetFrameProperty_Column()
{
    if (!fFrameProperty_Column) {
        if (!VexaProperty)
            return;
        fFrameProperty_Column = new TFrameProperty_Column(fPanelFrame);
        AddFrame(fFrameProperty_Column);
        fFrameProperty_Column->SetVexaProperty(*VexaProperty);
    }
    fFrameProperty_Column->show();
}

void TFormVexaProperty::SetFrameProperty_Search_Target()
{
    if (!fFrameProperty_Search_Target) {
        if (!VexaProperty)
            return;
        fFrameProperty_Search_Target = new TFrameProperty_Search_Target(fPanelFrame);
        AddFrame(fFrameProperty_Search_Target);
        fFrameProperty_Search_Target->SetVexaProperty(*VexaProperty);
    }
    fFrameProperty_Search_Target->show();
}

void TFormVexaProperty::SetFrameProperty_Save()
{
    if (!fFrameProperty_Save) {
        if (!VexaProperty)
            return;
        fFrameProperty_Save = new TFrameProperty_Save(fPanelFrame);
        AddFrame(fFrameProperty_Save);
        fFrameProperty_Save->SetVexaProperty(*VexaProperty);
    }
    fFrameProperty_Save->show();
}

void TFormVexaProperty::SetFrameProperty_Search_Command()
{
    if (!fFrameProperty_Search_Command) {
        if (!VexaProperty)
            return;
        fFrameProperty_Search_Command = new TFrameProperty_Search_Command(fPanelFrame);
        AddFrame(fFrameProperty_Search_Command);
        fFrameProperty_Search_Command->SetVexaProperty(*VexaProperty);
    }
    fFrameProperty_Search_Command->show();
}

void TFormVexaProperty::SetFrameProperty_Thumbnail()
{
    if (!fFrameProperty_Thumbnail) {
        if (!VexaProperty)
            return;
        fFrameProperty_Thumbnail = new TFrameProperty_Thumbnail(fPanelFrame);
        AddFrame(fFrameProperty_Thumbnail);
        fFrameProperty_Thumbnail->SetVexaProperty(*VexaProperty);
    }
    fFrameProperty_Thumbnail->show();
}

void TFormVexaProperty::SetFrameProperty_Version()
{
    if (!fFrameProperty_Version) {
        // The version page needs no VexaProperty. SetValue fills it once, when it is created, and
        // MainForm is the dialog's parent widget.
        fFrameProperty_Version = new TFrameProperty_Version(fPanelFrame);
        AddFrame(fFrameProperty_Version);
        fFrameProperty_Version->SetValue();
        fFrameProperty_Version->MainForm = parentWidget();
    }
    fFrameProperty_Version->show();
}

void TFormVexaProperty::BtnOKClick()
{
    // Only StayOnTop is copied here, and only when the window page was opened at some point.
    if (fFrameProperty_Window && VexaProperty)
        VexaProperty->StayOnTop = fFrameProperty_Window->StayOnTopChecked();
    accept();
}

void TFormVexaProperty::RegistryLoad()
{
    TKyQtSettingsStore store;
    TKyRegistry reg(store);
    if (!reg.OpenKey(kKyRegistryKey, true))
        return;
    // The current size is the default, so without stored values the dialog keeps its 559 by 445
    // size.
    const int width = reg.ReadInteger(u"Property_Width", this->width());
    const int height = reg.ReadInteger(u"Property_Height", this->height());
    static_cast<void>(reg.CloseKey());
    // A stored size that is zero or negative is ignored.
    if (width > 0 && height > 0)
        resize(width, height);
}

void TFormVexaProperty::RegistrySave()
{
    // A size that cannot be written is not worth a message: the window reports the settings file at its close.
    TKyQtSettingsStore store;
    TKyRegistry reg(store);
    if (!reg.OpenKey(kKyRegistryKey, true))
        return;
    reg.WriteInteger(u"Property_Width", width());
    reg.WriteInteger(u"Property_Height", height());
    static_cast<void>(reg.CloseKey());
}

int ShowVexaPropertyDialog(QWidget* aOwner, TVexaProperty& aProperty, const TKyImageList* aButtonImages)
{
    TFormVexaProperty dialog(aOwner, aButtonImages);
    // VexaProperty is set after construction. Pages are only created when chosen during exec, so
    // each page gets it.
    dialog.VexaProperty = &aProperty;
    // Returns exec's result, which is QDialog::Accepted after OK.
    return dialog.exec();
}

} // namespace vexa
