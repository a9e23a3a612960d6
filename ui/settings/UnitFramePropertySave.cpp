/*
 * Builds the save page of the settings dialog: a label for the open catalogue file, a list of
 * earlier files, and buttons that pass open, save-as, history deletion and file association to the
 * controller and the platform layer. Entry 0 of the controller's file history is the open file and
 * goes to the label; entries 1 onward fill the list, so list row i stands for history entry i + 1,
 * and every handler adds one when it indexes the history. After each command the page refills
 * itself through SetValue. SetVexaProperty also hooks the controller's file-opened callback so
 * that a load finishing later refreshes the page, and the destructor unhooks it.
 */
#include "ui/settings/UnitFramePropertySave.h"

#include <algorithm>
#include <vector>

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "controller/KyVexaProperty.h"
#include "platform/KyFileAssociation.h"
#include "query/KyFileHistoryList.h"
#include "support/KyUnicode.h"
#include "ui/settings/KyElidedLabel.h"

namespace vexa
{
namespace
{

struct TSaveTexts {
    const char* Group = "Vexaデータベースファイル";
    const char* ActiveFile = "開いているファイル：";
    const char* Unsaved = "未保存";
    const char* Open = "開く";
    const char* SaveAs = "別名保存";
    const char* DeleteFromList = "リストから削除";
    // The program is no ".exe" here: the association names it as the desktop does.
    const char* Association = "「.vexa」ファイルを「Vexa」と関連付ける";
    const char* Associate = "関連付け";
    const char* RemoveAssociation = "削除";
    const char* MessageCaption = "Vexa";
};
constexpr TSaveTexts kTexts;

QString Text(const char* aText)
{
    return QString::fromUtf8(aText);
}

// Converts exactly the view's length without needing a terminator, so a view into a longer string
// is taken only up to its own end.
QString FromUtf16(std::u16string_view aText)
{
    return QString::fromUtf16(aText.data(), static_cast<qsizetype>(aText.size()));
}

} // namespace

TFrameProperty_Save::TFrameProperty_Save(QWidget* aParent)
    : QWidget(aParent)
{
    auto* group = new QGroupBox(Text(kTexts.Group), this);

    fLActiveFile = new TKyElidedLabel(group);
    fButton6 = new QPushButton(Text(kTexts.Open), group);
    fBtnSaveAs = new QPushButton(Text(kTexts.SaveAs), group);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(Text(kTexts.ActiveFile), group));
    top->addStretch(1);
    top->addWidget(fButton6);
    top->addWidget(fBtnSaveAs);

    // A report list of one column over the whole width, so that a long path is shortened in its middle.
    fListViewVexaPath = new QTreeWidget(group);
    fListViewVexaPath->setColumnCount(1);
    fListViewVexaPath->setHeaderHidden(true);
    fListViewVexaPath->header()->setSectionResizeMode(QHeaderView::Stretch);
    fListViewVexaPath->setRootIsDecorated(false);
    fListViewVexaPath->setUniformRowHeights(true);
    fListViewVexaPath->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fListViewVexaPath->setSelectionMode(QAbstractItemView::ExtendedSelection);
    fListViewVexaPath->setSelectionBehavior(QAbstractItemView::SelectRows);
    fListViewVexaPath->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fListViewVexaPath->setTextElideMode(Qt::ElideMiddle);
    // The page filters the list's keys: Return or Enter opens the selected file and Delete removes
    // entries, handled in eventFilter.
    fListViewVexaPath->installEventFilter(this);
    fButton5 = new QPushButton(Text(kTexts.DeleteFromList), group);
    auto* listButtons = new QHBoxLayout;
    listButtons->addStretch(1);
    listButtons->addWidget(fButton5);

    fButton3 = new QPushButton(Text(kTexts.Associate), group);
    fButton4 = new QPushButton(Text(kTexts.RemoveAssociation), group);
    auto* association = new QLabel(Text(kTexts.Association), group);
    association->setWordWrap(true); // the buttons leave it little room on a narrow page
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(association, 1);
    bottom->addWidget(fButton3);
    bottom->addWidget(fButton4);

    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addLayout(top);
    groupLayout->addWidget(fLActiveFile); // a line of its own: the buttons beside it would leave no room for a path
    groupLayout->addWidget(fListViewVexaPath, 1);
    groupLayout->addLayout(listButtons);
    groupLayout->addLayout(bottom);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);

    // Each signal goes through a lambda so the private handlers need no slot declarations; with
    // this as the context object, the connections end when the page is destroyed.
    connect(fButton6, &QPushButton::clicked, this, [this] {
        On_Button6_Click();
    });
    connect(fBtnSaveAs, &QPushButton::clicked, this, [this] {
        On_BtnSaveAs_Click();
    });
    connect(fListViewVexaPath, &QTreeWidget::doubleClicked, this, [this] {
        On_ListViewVexaPath_Open();
    });
    connect(fButton5, &QPushButton::clicked, this, [this] {
        DeleteHistory();
    });
    connect(fButton3, &QPushButton::clicked, this, [this] {
        On_Button3_Click();
    });
    connect(fButton4, &QPushButton::clicked, this, [this] {
        On_Button4_Click();
    });

    // The default message sink is a modal box parented to the page, so the call blocks until it is
    // closed; replacing OnShowMessage captures the icon and text instead.
    OnShowMessage = [this](QMessageBox::Icon aIcon, const std::u16string& aText) {
        QMessageBox box(aIcon, Text(kTexts.MessageCaption), FromUtf16(aText), QMessageBox::Ok, this);
        box.exec();
    };
}

void TFrameProperty_Save::SetVexaProperty(TVexaProperty& aValue)
{
    fVexaProperty = &aValue;
    // A file opened from this page becomes current once its load is over, while the page may still show.
    fVexaProperty->OnFileOpened = [this](TVexaProperty&) {
        SetValue();
    };
    // Fills the page once now; later fills come from the handlers and from the callback above.
    SetValue();
}

TFrameProperty_Save::~TFrameProperty_Save()
{
    // Clears the callback so the controller, which may outlive the page, cannot call SetValue on a
    // destroyed widget.
    if (fVexaProperty)
        fVexaProperty->OnFileOpened = nullptr;
}

void TFrameProperty_Save::SetValue()
{
    SetVexaCashPathList();
}

void TFrameProperty_Save::SetVexaCashPathList()
{
    // Every fill rebuilds the rows from the history, so any selection is lost with them.
    fListViewVexaPath->clear();
    const TKyFileHistoryList* history = fVexaProperty ? fVexaProperty->VexaFileHistoryList : nullptr;
    // With no controller, no history or an empty one, the label shows the unsaved text and the
    // list stays empty.
    if (!history || history->Count() == 0) {
        fLActiveFile->SetPathText(Text(kTexts.Unsaved));
        return;
    }
    // Entry 0 is the open file; the loop starts at 1 so it never appears in the list. For a
    // history of three paths, rows 0 and 1 show entries 1 and 2.
    fLActiveFile->SetPathText(FromUtf16(history->Strings(0)));
    for (int i = 1; i < history->Count(); ++i) {
        auto* item = new QTreeWidgetItem(fListViewVexaPath, QStringList{FromUtf16(history->Strings(i))});
        // The column elides long paths in the middle, so the tooltip carries the whole path.
        item->setToolTip(0, item->text(0));
    }
}

bool TFrameProperty_Save::eventFilter(QObject* aWatched, QEvent* aEvent)
{
    if (aWatched == fListViewVexaPath && aEvent->type() == QEvent::KeyPress) {
        // Both Return and Enter open; the handled keys are consumed so the tree does not also act
        // on them, and every other key goes to the base filter.
        switch (static_cast<QKeyEvent*>(aEvent)->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            On_ListViewVexaPath_Open();
            return true;
        case Qt::Key_Delete:
            DeleteHistory();
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(aWatched, aEvent);
}

void TFrameProperty_Save::On_Button6_Click()
{
    if (!fVexaProperty)
        return;
    fVexaProperty->File_Open();
    // Refilling afterwards shows any new open file and the reordered history.
    SetValue();
}

void TFrameProperty_Save::On_BtnSaveAs_Click()
{
    if (!fVexaProperty)
        return;
    fVexaProperty->File_SaveAs();
    SetValue();
}

void TFrameProperty_Save::On_ListViewVexaPath_Open()
{
    const TKyFileHistoryList* history = fVexaProperty ? fVexaProperty->VexaFileHistoryList : nullptr;
    if (!history)
        return;
    // Several rows may be selected but only the topmost one is opened; selectedRows need not come
    // in row order, hence the minimum.
    int first = -1; // the topmost selected row
    for (const QModelIndex& index : fListViewVexaPath->selectionModel()->selectedRows())
        first = first < 0 ? index.row() : std::min(first, index.row());
    // Row first shows history entry first + 1, so a row with no such entry is ignored.
    if (first < 0 || first + 1 >= history->Count())
        return;
    // A copy: opening moves the path to the front of the list it comes from.
    const std::string path = EncodeFileName(history->Strings(first + 1));
    fVexaProperty->File_Open(path);
    SetValue();
}

void TFrameProperty_Save::DeleteHistory()
{
    TKyFileHistoryList* history = fVexaProperty ? fVexaProperty->VexaFileHistoryList : nullptr;
    if (!history)
        return;
    // Each selected row r removes history entry r + 1, so entry 0, the open file, is never removed
    // here. Selected rows 0 and 2 delete entries 3 and then 1.
    std::vector<int> rows;
    for (const QModelIndex& index : fListViewVexaPath->selectionModel()->selectedRows())
        rows.push_back(index.row());
    // From the last row up, so that the rows still to go keep their places.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    for (const int row : rows) {
        // A row past the history's end is skipped rather than deleted.
        if (row + 1 < history->Count())
            history->Delete(row + 1);
    }
    SetValue();
}

void TFrameProperty_Save::On_Button3_Click()
{
    std::u16string message;
    // Done gives an information box and any other result a warning; the platform layer's message
    // text is shown either way, and not at all when OnShowMessage is empty.
    const TKyFileAssociationResult result = KyAssociateCatalogueFiles(message);
    if (OnShowMessage)
        OnShowMessage(result == TKyFileAssociationResult::Done ? QMessageBox::Information : QMessageBox::Warning,
                      message);
}

void TFrameProperty_Save::On_Button4_Click()
{
    std::u16string message;
    const TKyFileAssociationResult result = KyRemoveCatalogueAssociation(message);
    if (OnShowMessage)
        OnShowMessage(result == TKyFileAssociationResult::Done ? QMessageBox::Information : QMessageBox::Warning,
                      message);
}

} // namespace vexa
