/*
 * Wraps TKyDirTreeViewModel in a single-selection tree view and turns selection changes into
 * OnChange calls carrying the node's entry. SetVexa, and Clear through it, rebuild the model with
 * fNoEvent raised, then restore the caller's setting. OpenFile walks from an entry up through
 * Parent() to its search folder, then back down one level at a time. At each level it has the
 * model make the folder's children before looking among them for the next entry. Renames made in
 * the model reach the holder through OnNameChanged, which the constructor forwards.
 */
#include "ui/KyDirTreeView.h"

#include <vector>

#include <QItemSelectionModel>

#include "catalogue/KyFile.h"
#include "ui/KyDirTreeViewModel.h"

namespace vexa
{

TKyDirTreeView::TKyDirTreeView(QWidget* aParent)
    : QTreeView(aParent)
    , fModel(new TKyDirTreeViewModel(this))
{
    setModel(fModel);
    setHeaderHidden(true);
    setUniformRowHeights(true); // folders of thousands of sub-folders expand without measuring each row
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    // Focus comes with a click, never with Tab: the search box and the list are the window's keyboard path.
    setFocusPolicy(Qt::ClickFocus);
    fModel->OnNameChanged = [this](TKyFile* aFile) {
        if (OnNameChanged)
            OnNameChanged(aFile);
    };
}

TKyDirTreeView::~TKyDirTreeView() = default;

void TKyDirTreeView::SetVexa(TVexa* aValue)
{
    // The previous value is restored rather than cleared, so a caller that set NoEvent around this
    // call keeps it.
    const bool noEvent = fNoEvent;
    fNoEvent = true;
    fVexa = aValue;
    fModel->Build(aValue, fImages);
    fNoEvent = noEvent;
}

void TKyDirTreeView::Clear()
{
    SetVexa(nullptr);
}

QModelIndex TKyDirTreeView::GetNodeFromFile(const TKyFile* aFile) const
{
    return fModel->IndexOfFile(aFile);
}

void TKyDirTreeView::OpenFile(TKyFile* aFile)
{
    if (!aFile) {
        const QModelIndex first = fModel->index(0, 0);
        if (first.isValid())
            SelectNode(first);
        return;
    }
    std::vector<TKyFile*> chain; // aFile first, its search folder last
    for (TKyFile* file = aFile; file; file = file->Parent())
        chain.push_back(file);
    // Top-level nodes are the search folders, so the search starts with the last entry of the
    // chain.
    QModelIndex node = GetNodeFromFile(chain.back());
    if (!node.isValid())
        return;
    if (chain.size() == 1) {
        SelectNode(node);
        return;
    }
    ExpandNode(node);
    // For folder C in folder B under search folder A the chain is C, B, A: A is expanded, then B
    // is found among A's children and expanded, then C is found among B's and selected.
    for (auto level = chain.rbegin() + 1; level != chain.rend(); ++level) {
        const bool last = *level == aFile;
        const int count = fModel->rowCount(node);
        for (int row = 0; row < count; ++row) {
            const QModelIndex child = fModel->index(row, 0, node);
            if (fModel->FileOf(child) != *level)
                continue;
            node = child;
            if (last)
                SelectNode(node);
            else
                ExpandNode(node);
            break;
        }
    }
}

void TKyDirTreeView::NameChanged(const TKyFile* aFile)
{
    fModel->NameChanged(aFile);
}

void TKyDirTreeView::SetNodeText(const TKyFile* aFile)
{
    fModel->SetNodeText(aFile);
}

TKyFile* TKyDirTreeView::SelectedFile() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    // With single selection and one column there is at most one selected index.
    return selected.isEmpty() ? nullptr : fModel->FileOf(selected.front());
}

// The selection, not the current node: taking the focus makes a node current without choosing it.
void TKyDirTreeView::selectionChanged(const QItemSelection& aSelected, const QItemSelection& aDeselected)
{
    QTreeView::selectionChanged(aSelected, aDeselected);
    // aSelected holds only newly selected indexes, so a change that only deselects raises nothing.
    if (!fNoEvent && !aSelected.indexes().isEmpty() && OnChange)
        OnChange(fModel->FileOf(aSelected.indexes().front()));
}

void TKyDirTreeView::ExpandNode(const QModelIndex& aIndex)
{
    // The children are made before expanding, so rowCount in OpenFile sees them at once.
    fModel->AddChildren(aIndex);
    expand(aIndex);
}

void TKyDirTreeView::SelectNode(const QModelIndex& aIndex)
{
    // ClearAndSelect both moves the current mark and selects, so selectionChanged runs and may
    // raise OnChange.
    selectionModel()->setCurrentIndex(aIndex, QItemSelectionModel::ClearAndSelect);
    scrollTo(aIndex);
}

} // namespace vexa
