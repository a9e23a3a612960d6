#pragma once

#include <functional>

#include <QModelIndex>
#include <QTreeView>

namespace vexa
{

class TKyDirTreeViewModel;
class TKyFile;
class TKyImageListIcon;
class TVexa;

// The folder tree left of the result list: the catalogue's folders (not the disk's) under "全てのファイル" and one
// node per search folder, each folder's sub-folders made when it is first expanded. Nodes are drawn in their
// entry's state colour and can be renamed in place through the catalogue.
// The tree points into the holder's current catalogue: whenever the holder installs another one, SetVexa runs
// again before the tree is drawn or used (Clear empties it in between).
class TKyDirTreeView final : public QTreeView
{
public:
    explicit TKyDirTreeView(QWidget* aParent = nullptr);
    ~TKyDirTreeView() override;

    // Rebuilds the whole tree from aValue's current catalogue, without raising OnChange.
    void SetVexa(TVexa* aValue);
    TVexa* Vexa() const noexcept { return fVexa; }
    void Clear();
    // The small-icon list the nodes take their pictures from, from the next SetVexa on; not owned.
    void SetImages(TKyImageListIcon* aImages) noexcept { fImages = aImages; }

    // While set, a selection change raises no OnChange: set around OpenFile when the move must not navigate.
    bool NoEvent() const noexcept { return fNoEvent; }
    void SetNoEvent(bool aValue) noexcept { fNoEvent = aValue; }

    // The first node of aFile in the tree's order among the nodes made so far; invalid when there is none.
    QModelIndex GetNodeFromFile(const TKyFile* aFile) const;
    // Selects aFile's node, expanding its ancestors one level each; nullptr selects "全てのファイル". Nothing
    // changes when aFile's search folder has no node.
    void OpenFile(TKyFile* aFile);
    // The first node of aFile shows the entry's new reported name (after a rename from the result list).
    void NameChanged(const TKyFile* aFile);
    // Every node of aFile shows the entry's display name (after a search folder got a new one).
    void SetNodeText(const TKyFile* aFile);
    // The entry of the selected node; nullptr for "全てのファイル" or no selection.
    TKyFile* SelectedFile() const;

    TKyDirTreeViewModel& Model() const noexcept { return *fModel; }

    // The selected node changed to aFile's (nullptr: "全てのファイル"); not raised while NoEvent is set.
    std::function<void(TKyFile*)> OnChange;
    // An edit in place renamed aFile through the catalogue; the node shows the new name already.
    std::function<void(TKyFile*)> OnNameChanged;

protected:
    void selectionChanged(const QItemSelection& aSelected, const QItemSelection& aDeselected) override;

private:
    void ExpandNode(const QModelIndex& aIndex);
    void SelectNode(const QModelIndex& aIndex);

    TKyDirTreeViewModel* fModel; // child of the view
    TVexa* fVexa = nullptr; // not owned
    TKyImageListIcon* fImages = nullptr; // not owned
    bool fNoEvent = false;
};

} // namespace vexa
