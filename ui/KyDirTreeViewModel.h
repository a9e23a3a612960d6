#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QAbstractItemModel>
#include <QString>

#include "catalogue/KyFileTypes.h"

namespace vexa
{

class TKyFile;
class TKyImageListIcon;
class TVexa;
class TVexaBase;

// The folders of one catalogue as a tree model for TKyDirTreeView: a first node "全てのファイル" without an entry,
// then one node per search folder. A folder's children are made only when the view first expands it (fetchMore);
// until then the node only says that it has some, so that it gets its expand button.
// Nodes point to entries of the catalogue they were built from: after the holder installs another catalogue,
// Build (or Clear) must run before the tree is drawn or used again.
class TKyDirTreeViewModel final : public QAbstractItemModel
{
public:
    explicit TKyDirTreeViewModel(QObject* aParent = nullptr);
    ~TKyDirTreeViewModel() override;

    // Every node anew from aVexa's current catalogue (none for nullptr); aImages, when given, gives the nodes
    // their pictures and stays the caller's.
    void Build(TVexa* aVexa, TKyImageListIcon* aImages);
    void Clear();

    // The entry of a node; nullptr for "全てのファイル" and for an invalid index.
    TKyFile* FileOf(const QModelIndex& aIndex) const;
    // The first node of aFile in the tree's flat order (among the nodes made so far); invalid when there is none.
    QModelIndex IndexOfFile(const TKyFile* aFile) const;
    // Makes a node's children now, unless they were made before.
    void AddChildren(const QModelIndex& aIndex);
    // The text of the first node of aFile becomes the entry's reported name.
    void NameChanged(const TKyFile* aFile);
    // The text of every node of aFile becomes the entry's display name.
    void SetNodeText(const TKyFile* aFile);

    // Raised after an edit in place renamed a node's entry, with that entry.
    std::function<void(TKyFile*)> OnNameChanged;

    QModelIndex index(int aRow, int aColumn, const QModelIndex& aParent = {}) const override;
    QModelIndex parent(const QModelIndex& aChild) const override;
    int rowCount(const QModelIndex& aParent = {}) const override;
    int columnCount(const QModelIndex& aParent = {}) const override;
    bool hasChildren(const QModelIndex& aParent = {}) const override;
    bool canFetchMore(const QModelIndex& aParent) const override;
    void fetchMore(const QModelIndex& aParent) override;
    QVariant data(const QModelIndex& aIndex, int aRole = Qt::DisplayRole) const override;
    // An edit in place: the catalogue is asked to rename the entry; when it refuses, the text stays.
    bool setData(const QModelIndex& aIndex, const QVariant& aValue, int aRole = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& aIndex) const override;

private:
    struct TNode {
        TKyFile* File = nullptr; // not owned; nullptr for "全てのファイル"
        TNode* Parent = nullptr; // nullptr for a top-level node
        int Row = 0; // place among the parent's children
        std::int32_t ImageIndex = -1; // slot of the image list; -1: no picture
        bool ChildrenPending = false; // has sub-folders whose nodes are not made yet
        QString Text;
        std::vector<std::unique_ptr<TNode>> Children;
    };

    // False once the holder has installed another catalogue: the nodes then point to freed entries.
    bool BuiltFromCurrent() const;
    TNode* NodeOf(const QModelIndex& aIndex) const;
    QModelIndex IndexOfNode(const TNode* aNode) const;
    const std::vector<std::unique_ptr<TNode>>& ChildrenOf(const TNode* aNode) const;
    std::unique_ptr<TNode> MakeFolderNode(TNode* aParent, TKyFile* aFile, int aRow) const;
    // Every node of aFile in flat order, until aEach returns false.
    void ForEachNodeOf(const TKyFile* aFile, const std::function<bool(TNode&)>& aEach) const;
    void TextChanged(TNode& aNode);

    TVexa* fVexa = nullptr; // not owned
    const TVexaBase* fBuiltFrom = nullptr; // the catalogue the nodes point into
    TKyImageListIcon* fImages = nullptr; // not owned; nullptr: no pictures
    std::vector<std::unique_ptr<TNode>> fTopNodes;
};

// The text colour of a node by its entry's visible state: the window text, pure blue for an entry hidden after
// its deletion, the grey text for one no longer on disk; nothing (the default colour) for any other value.
QVariant StateColour(TKyFileVisibleState aState);

} // namespace vexa
