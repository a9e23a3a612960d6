/*
 * Holds the folder tree as owned TNode objects, each knowing its parent and row, and hands Qt a
 * node's address as the internal pointer of its index. Build makes the fixed first node and one
 * node per search folder. MakeFolderNode only marks whether a folder has sub-folders; AddChildren,
 * reached through fetchMore or called by the view, makes them later in name order. fBuiltFrom
 * records which catalogue the nodes came from, and data, setData and AddChildren do nothing once
 * the holder's catalogue is another one. Text updates find nodes by a depth-first walk in display
 * order.
 */
#include "ui/KyDirTreeViewModel.h"

#include <algorithm>
#include <string>
#include <string_view>

#include <QBrush>
#include <QColor>
#include <QGuiApplication>
#include <QPalette>
#include <QPixmap>

#include "catalogue/KyFile.h"
#include "catalogue/KyFileList.h"
#include "catalogue/KyVexa.h"
#include "platform/KyQtPicture.h"
#include "thumbnails/KyImageListIcon.h"

namespace vexa
{
namespace
{

const QString kAllFilesText = QStringLiteral("全てのファイル");
constexpr std::int32_t kAllFilesImage = 0; // the fixed picture of the search over the whole catalogue

QString ToQString(std::u16string_view aText)
{
    // QChar and char16_t are both 16-bit UTF-16 units, so the text is taken over unit for unit.
    return QString(reinterpret_cast<const QChar*>(aText.data()), static_cast<qsizetype>(aText.size()));
}

// Whether aFolder holds a folder: the entries whose parent it is are exactly its child list.
bool HasSubFolder(const TKyFile& aFolder)
{
    const TKyFileList* children = aFolder.ChildFiles();
    return children && std::any_of(children->Items().begin(), children->Items().end(), [](const TKyFile* aChild) {
               return aChild->IsFolder();
           });
}

} // namespace

TKyDirTreeViewModel::TKyDirTreeViewModel(QObject* aParent)
    : QAbstractItemModel(aParent)
{
}

TKyDirTreeViewModel::~TKyDirTreeViewModel() = default;

void TKyDirTreeViewModel::Build(TVexa* aVexa, TKyImageListIcon* aImages)
{
    beginResetModel();
    fTopNodes.clear();
    fVexa = aVexa;
    fImages = aImages;
    // The base's address lets BuiltFromCurrent notice a later change of catalogue without the
    // model being told.
    fBuiltFrom = aVexa ? &aVexa->Base() : nullptr;
    if (aVexa) {
        auto all = std::make_unique<TNode>();
        all->Text = kAllFilesText;
        all->ImageIndex = kAllFilesImage;
        fTopNodes.push_back(std::move(all));
        for (TKyFile* root : aVexa->Base().RootFiles().Items()) {
            // Row is the index the node will take in fTopNodes, counting the first node, so the
            // first search folder gets row 1.
            auto node = MakeFolderNode(nullptr, root, static_cast<int>(fTopNodes.size()));
            // A search folder shows Name in place of the DataName set by MakeFolderNode, the same
            // text SetNodeText later gives it.
            node->Text = ToQString(root->Name());
            fTopNodes.push_back(std::move(node));
        }
    }
    endResetModel();
}

void TKyDirTreeViewModel::Clear()
{
    Build(nullptr, fImages);
}

std::unique_ptr<TKyDirTreeViewModel::TNode>
TKyDirTreeViewModel::MakeFolderNode(TNode* aParent, TKyFile* aFile, int aRow) const
{
    auto node = std::make_unique<TNode>();
    node->File = aFile;
    node->Parent = aParent;
    node->Row = aRow;
    node->Text = ToQString(aFile->DataName());
    if (fImages) {
        // The node takes the slot that the entry reports after GetIcon has run.
        fImages->GetIcon(*aFile);
        node->ImageIndex = aFile->SmallImageIndex();
    }
    // Only a flag is set here; sub-folders become nodes on first expansion, so Build reads one
    // level of the catalogue.
    node->ChildrenPending = HasSubFolder(*aFile);
    return node;
}

void TKyDirTreeViewModel::AddChildren(const QModelIndex& aIndex)
{
    TNode* node = NodeOf(aIndex);
    if (!node || !node->ChildrenPending || !node->File || !BuiltFromCurrent())
        return;
    // Cleared before the early returns, so a folder is scanned once even when it turns out to have
    // no sub-folders.
    node->ChildrenPending = false;
    TKyFileList* children = node->File->ChildFiles();
    if (!children)
        return;
    // The tree shows a folder's sub-folders by name; the catalogue's own child list takes that order.
    children->Sort(TKySortType::stName, true);
    // Counting first lets beginInsertRows announce the exact range before any node exists: 3
    // folders among 10 entries give rows 0 to 2.
    const auto folders = std::count_if(children->Items().begin(), children->Items().end(), [](const TKyFile* aChild) {
        return aChild->IsFolder();
    });
    if (folders == 0)
        return;
    beginInsertRows(aIndex, 0, static_cast<int>(folders) - 1);
    node->Children.reserve(static_cast<std::size_t>(folders));
    for (TKyFile* child : children->Items()) {
        if (child->IsFolder())
            node->Children.push_back(MakeFolderNode(node, child, static_cast<int>(node->Children.size())));
    }
    endInsertRows();
}

bool TKyDirTreeViewModel::BuiltFromCurrent() const
{
    // Only addresses are compared; a null fVexa counts as out of date.
    return fVexa && &fVexa->Base() == fBuiltFrom;
}

TKyFile* TKyDirTreeViewModel::FileOf(const QModelIndex& aIndex) const
{
    const TNode* node = NodeOf(aIndex);
    return node ? node->File : nullptr;
}

void TKyDirTreeViewModel::ForEachNodeOf(const TKyFile* aFile, const std::function<bool(TNode&)>& aEach) const
{
    if (!aFile)
        return;
    // Depth first in row order: the order the tree lists its nodes in.
    std::vector<TNode*> stack;
    // Pushing in reverse makes the first top node pop first, which keeps row order.
    for (auto it = fTopNodes.rbegin(); it != fTopNodes.rend(); ++it)
        stack.push_back(it->get());
    while (!stack.empty()) {
        TNode* node = stack.back();
        stack.pop_back();
        // A match is reported before its children are pushed, so a parent comes before its
        // descendants; false from aEach ends the whole walk.
        if (node->File == aFile && !aEach(*node))
            return;
        for (auto it = node->Children.rbegin(); it != node->Children.rend(); ++it)
            stack.push_back(it->get());
    }
}

QModelIndex TKyDirTreeViewModel::IndexOfFile(const TKyFile* aFile) const
{
    QModelIndex found;
    // Returning false stops at the first match.
    ForEachNodeOf(aFile, [&](TNode& aNode) {
        found = IndexOfNode(&aNode);
        return false;
    });
    return found;
}

void TKyDirTreeViewModel::NameChanged(const TKyFile* aFile)
{
    ForEachNodeOf(aFile, [&](TNode& aNode) {
        aNode.Text = ToQString(aNode.File->DataName());
        TextChanged(aNode);
        return false;
    });
}

void TKyDirTreeViewModel::SetNodeText(const TKyFile* aFile)
{
    ForEachNodeOf(aFile, [&](TNode& aNode) {
        aNode.Text = ToQString(aNode.File->Name());
        TextChanged(aNode);
        // Returning true goes on to every node of the entry.
        return true;
    });
}

void TKyDirTreeViewModel::TextChanged(TNode& aNode)
{
    const QModelIndex index = IndexOfNode(&aNode);
    // Both roles change because display and edit share node->Text.
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
}

TKyDirTreeViewModel::TNode* TKyDirTreeViewModel::NodeOf(const QModelIndex& aIndex) const
{
    return aIndex.isValid() ? static_cast<TNode*>(aIndex.internalPointer()) : nullptr;
}

QModelIndex TKyDirTreeViewModel::IndexOfNode(const TNode* aNode) const
{
    return aNode ? createIndex(aNode->Row, 0, aNode) : QModelIndex();
}

const std::vector<std::unique_ptr<TKyDirTreeViewModel::TNode>>&
TKyDirTreeViewModel::ChildrenOf(const TNode* aNode) const
{
    return aNode ? aNode->Children : fTopNodes;
}

QModelIndex TKyDirTreeViewModel::index(int aRow, int aColumn, const QModelIndex& aParent) const
{
    const auto& children = ChildrenOf(NodeOf(aParent));
    // Only column 0 exists; any other column, or a row outside the children, gives an invalid
    // index.
    if (aColumn != 0 || aRow < 0 || static_cast<std::size_t>(aRow) >= children.size())
        return {};
    return createIndex(aRow, 0, children[static_cast<std::size_t>(aRow)].get());
}

QModelIndex TKyDirTreeViewModel::parent(const QModelIndex& aChild) const
{
    const TNode* node = NodeOf(aChild);
    // A top-level node has a null Parent, so IndexOfNode gives the invalid root index.
    return node ? IndexOfNode(node->Parent) : QModelIndex();
}

int TKyDirTreeViewModel::rowCount(const QModelIndex& aParent) const
{
    if (aParent.isValid() && aParent.column() != 0)
        return 0;
    return static_cast<int>(ChildrenOf(NodeOf(aParent)).size());
}

int TKyDirTreeViewModel::columnCount(const QModelIndex&) const
{
    return 1;
}

bool TKyDirTreeViewModel::hasChildren(const QModelIndex& aParent) const
{
    const TNode* node = NodeOf(aParent);
    if (aParent.isValid() && aParent.column() != 0)
        return false;
    // A pending node answers yes before its children exist, so the view offers to expand it and
    // then calls fetchMore.
    return !ChildrenOf(node).empty() || (node && node->ChildrenPending);
}

bool TKyDirTreeViewModel::canFetchMore(const QModelIndex& aParent) const
{
    const TNode* node = NodeOf(aParent);
    return node && node->ChildrenPending;
}

void TKyDirTreeViewModel::fetchMore(const QModelIndex& aParent)
{
    AddChildren(aParent);
}

QVariant TKyDirTreeViewModel::data(const QModelIndex& aIndex, int aRole) const
{
    const TNode* node = NodeOf(aIndex);
    // A tree left from another catalogue shows nothing rather than reading its entries.
    if (!node || !BuiltFromCurrent())
        return {};
    switch (aRole) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return node->Text;
    case Qt::DecorationRole:
        if (fImages) {
            // The picture is converted on every call; the node keeps only its slot.
            if (const TKyPicture* picture = fImages->Picture(node->ImageIndex))
                return QPixmap::fromImage(KyPictureToQImage(*picture));
        }
        return {};
    case Qt::ForegroundRole:
        if (node->File)
            return StateColour(node->File->VisibleState());
        return {};
    default:
        return {};
    }
}

bool TKyDirTreeViewModel::setData(const QModelIndex& aIndex, const QVariant& aValue, int aRole)
{
    TNode* node = NodeOf(aIndex);
    if (aRole != Qt::EditRole || !node || !node->File || !BuiltFromCurrent())
        return false;
    const QString text = aValue.toString();
    // Unchanged text is no edit, so the catalogue is not asked.
    if (text == node->Text)
        return false;
    std::u16string newName = text.toStdU16String();
    if (!fVexa->ChangeName(node->File, newName)) {
        // The catalogue looks the entry up first: one found gone from disk is grey from now on.
        emit dataChanged(aIndex, aIndex, {Qt::ForegroundRole});
        return false;
    }
    TKyFile* file = node->File;
    // A search folder's node shows its display name, every other node the entry's name on disk.
    if (file->Parent())
        NameChanged(file);
    else
        SetNodeText(file);
    if (OnNameChanged)
        OnNameChanged(file);
    return true;
}

Qt::ItemFlags TKyDirTreeViewModel::flags(const QModelIndex& aIndex) const
{
    const TNode* node = NodeOf(aIndex);
    if (!node)
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // The first node has no entry and so cannot be edited.
    if (node->File)
        result |= Qt::ItemIsEditable;
    return result;
}

QVariant StateColour(TKyFileVisibleState aState)
{
    // The palette is read on each call, so a palette change shows at the next paint.
    const QPalette palette = QGuiApplication::palette();
    switch (aState) {
    case TKyFileVisibleState::vsNormal:
        return QBrush(palette.color(QPalette::Active, QPalette::Text));
    case TKyFileVisibleState::vsHide:
        return QBrush(QColor(0, 0, 255));
    case TKyFileVisibleState::vsError:
        return QBrush(palette.color(QPalette::Disabled, QPalette::Text));
    }
    return {};
}

} // namespace vexa
