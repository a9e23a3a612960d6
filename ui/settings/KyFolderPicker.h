#pragma once

// A folder chooser over byte paths. Qt's file dialog never lists a name that is not UTF-8, so a search folder
// named so could not be chosen there; this one lists folders itself, one folder at a time on a worker, and hands
// back the chosen folder's bytes.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include <QAbstractItemModel>
#include <QDialog>

class QLineEdit;
class QTreeView;

namespace vexa
{

// The folder tree from "/" down, filled as views ask: each folder is listed once, on a worker, and its
// sub-folders (hidden ones left out) arrive on the main thread. Nodes live as long as the model.
class TKyFolderModel final : public QAbstractItemModel
{
public:
    explicit TKyFolderModel(QObject* aParent = nullptr);
    ~TKyFolderModel() override; // waits for the listings under way

    std::string Path(const QModelIndex& aIndex) const; // bytes; empty for none
    QModelIndex RootIndex() const; // the folder "/"
    // The sub-folder of aParent named aName (bytes); invalid when aParent is not listed yet or has none so named.
    QModelIndex Child(const QModelIndex& aParent, std::string_view aName) const;
    bool IsListed(const QModelIndex& aIndex) const;
    // Lists aIndex again (after a folder was made in it).
    void Relist(const QModelIndex& aIndex);

    std::function<void()> OnListed; // a folder's listing arrived

    QModelIndex index(int aRow, int aColumn, const QModelIndex& aParent = {}) const override;
    QModelIndex parent(const QModelIndex& aIndex) const override;
    int rowCount(const QModelIndex& aParent = {}) const override;
    int columnCount(const QModelIndex& aParent = {}) const override;
    QVariant data(const QModelIndex& aIndex, int aRole = Qt::DisplayRole) const override;
    bool hasChildren(const QModelIndex& aParent = {}) const override;
    bool canFetchMore(const QModelIndex& aParent) const override;
    void fetchMore(const QModelIndex& aParent) override;

private:
    struct TNode {
        std::string Path; // bytes
        std::string Name; // bytes; the last part of Path
        TNode* Parent = nullptr;
        std::vector<std::unique_ptr<TNode>> Children;
        bool Listed = false;
        bool Listing = false;
    };

    TNode* Node(const QModelIndex& aIndex) const;
    QModelIndex IndexOf(const TNode* aNode) const;
    void Listed(TNode* aNode, std::vector<std::string> aNames);

    std::unique_ptr<TNode> fRoot; // invisible; its only child is "/"
    std::unordered_map<const TNode*, std::jthread> fListings; // at most one a folder, ended when its answer is in
};

// The dialog "フォルダの指定": the tree, the chosen folder's path (type a path and Enter to go there), a button
// that makes a new folder in the chosen one, OK and Cancel.
class TKyFolderPicker final : public QDialog
{
public:
    explicit TKyFolderPicker(QWidget* aParent = nullptr);

    // Opens the tree down to aPath (bytes), as far as it exists, and chooses the deepest folder reached.
    void GoTo(std::string aPath);
    std::string SelectedPath() const; // bytes; empty when none is chosen
    bool Busy() const noexcept { return !fTarget.empty(); } // still opening the way to a GoTo's folder
    TKyFolderModel& Model() noexcept { return *fModel; }

private:
    void Advance();
    void On_PathEdit_Return();
    void On_NewFolder();

    TKyFolderModel* fModel; // children of the dialog
    QTreeView* fTree;
    QLineEdit* fPathEdit;
    std::string fTarget; // bytes; where GoTo is heading, empty when there
};

// Lets the user choose a folder, starting at aStart (bytes; "/" when empty). False when cancelled.
[[nodiscard]] bool KySelectFolder(QWidget* aParent, const std::string& aStart, std::u16string& aDirectory);

} // namespace vexa
