/*
 * Lists folders by their raw byte names with opendir and readdir, and shows them in a tree that
 * fills in as it is opened. TKyFolderModel keeps TNodes under an invisible root. Its fetchMore
 * lists one folder on a jthread and queues the names back to the model's thread, where Listed
 * inserts the rows and calls OnListed. TKyFolderPicker walks to a path: GoTo sets fTarget, and
 * Advance descends one listed level at a time. When a level is not listed yet, Advance asks for
 * that listing and resumes from OnListed. KySelectFolder wraps the dialog and returns the chosen
 * bytes decoded to UTF-16.
 */
#include "ui/settings/KyFolderPicker.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>
#include <dirent.h>
#include <sys/stat.h>

#include "support/KyFileIO.h"
#include "support/KyUnicode.h"

namespace vexa
{

namespace
{

namespace texts
{
constexpr char kCaption[] = "フォルダの指定";
constexpr char kNewFolder[] = "新しいフォルダー";
constexpr char kNewFolderName[] = "フォルダー名:";
constexpr char kCannotMake[] = "フォルダーを作れません：";
} // namespace texts

QString ToQString(std::string_view aBytes)
{
    return QString::fromStdU16String(DecodeFileName(aBytes));
}

// Joins the parts with exactly one slash: ("/", "a") gives "/a", ("/home", "a") gives "/home/a",
// and an empty folder also gives "/a".
std::string ChildPath(const std::string& aFolder, std::string_view aName)
{
    std::string path = aFolder;
    if (path.empty() || path.back() != '/')
        path.push_back('/');
    path.append(aName);
    return path;
}

// The sub-folders of aPath (links to folders included, hidden ones left out), in byte order, which is code point
// order for UTF-8 names. An unreadable folder has none.
std::vector<std::string> ListFolders(const std::string& aPath)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(aPath.c_str());
    if (dir == nullptr)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.empty() || name.front() == '.')
            continue; // ".", ".." and hidden folders
        // d_type is not enough when it is DT_LNK or DT_UNKNOWN. fstatat with flags 0 follows the
        // link, so a link to a folder counts and a broken link, whose stat fails, does not.
        bool folder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat status = {};
            folder = ::fstatat(::dirfd(dir), entry->d_name, &status, 0) == 0 && S_ISDIR(status.st_mode);
        }
        if (folder)
            names.emplace_back(name);
    }
    ::closedir(dir);
    // Sorting here lets Listed insert the rows in display order as one block.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// The root is marked listed from the start and its only child is "/". Views therefore begin with
// one top node, and that node's children come through fetchMore.
TKyFolderModel::TKyFolderModel(QObject* aParent)
    : QAbstractItemModel(aParent)
    , fRoot(std::make_unique<TNode>())
{
    auto top = std::make_unique<TNode>();
    top->Path = "/";
    top->Name = "/";
    top->Parent = fRoot.get();
    fRoot->Children.push_back(std::move(top));
    fRoot->Listed = true;
}

// Clearing the map destroys each jthread, which joins it, so no worker is still running when the
// nodes are freed.
TKyFolderModel::~TKyFolderModel()
{
    // A listing's answer is posted to this model and dropped once it is gone; the workers end first.
    fListings.clear();
}

TKyFolderModel::TNode* TKyFolderModel::Node(const QModelIndex& aIndex) const
{
    // An invalid index stands for the invisible root, so index(0, 0) with no parent reaches "/".
    return aIndex.isValid() ? static_cast<TNode*>(aIndex.internalPointer()) : fRoot.get();
}

QModelIndex TKyFolderModel::IndexOf(const TNode* aNode) const
{
    if (aNode == nullptr || aNode == fRoot.get())
        return {};
    // The row is found by searching the parent's children. Every node except the root has a
    // Parent, and the root was ruled out above.
    const auto& siblings = aNode->Parent->Children;
    const auto it = std::find_if(siblings.begin(), siblings.end(), [aNode](const auto& aChild) {
        return aChild.get() == aNode;
    });
    return createIndex(static_cast<int>(it - siblings.begin()), 0, const_cast<TNode*>(aNode));
}

std::string TKyFolderModel::Path(const QModelIndex& aIndex) const
{
    return aIndex.isValid() ? Node(aIndex)->Path : std::string();
}

QModelIndex TKyFolderModel::RootIndex() const
{
    return index(0, 0);
}

QModelIndex TKyFolderModel::Child(const QModelIndex& aParent, std::string_view aName) const
{
    const TNode* parent = Node(aParent);
    for (std::size_t i = 0; i < parent->Children.size(); ++i) {
        if (parent->Children[i]->Name == aName)
            return index(static_cast<int>(i), 0, aParent);
    }
    return {};
}

bool TKyFolderModel::IsListed(const QModelIndex& aIndex) const
{
    return Node(aIndex)->Listed;
}

void TKyFolderModel::Relist(const QModelIndex& aIndex)
{
    TNode* node = Node(aIndex);
    // Any existing rows are removed first and announced to views. Listed is then cleared so that
    // fetchMore starts a fresh listing. A folder whose listing is already under way is left to
    // that listing.
    if (node == fRoot.get() || node->Listing)
        return;
    if (!node->Children.empty()) {
        beginRemoveRows(aIndex, 0, static_cast<int>(node->Children.size()) - 1);
        node->Children.clear();
        endRemoveRows();
    }
    node->Listed = false;
    fetchMore(aIndex);
}

QModelIndex TKyFolderModel::index(int aRow, int aColumn, const QModelIndex& aParent) const
{
    const TNode* parent = Node(aParent);
    // The model has one column, so only column 0 exists and rows outside the children give an
    // invalid index.
    if (aRow < 0 || aColumn != 0 || static_cast<std::size_t>(aRow) >= parent->Children.size())
        return {};
    return createIndex(aRow, 0, parent->Children[static_cast<std::size_t>(aRow)].get());
}

QModelIndex TKyFolderModel::parent(const QModelIndex& aIndex) const
{
    return aIndex.isValid() ? IndexOf(Node(aIndex)->Parent) : QModelIndex();
}

int TKyFolderModel::rowCount(const QModelIndex& aParent) const
{
    return aParent.column() > 0 ? 0 : static_cast<int>(Node(aParent)->Children.size());
}

int TKyFolderModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant TKyFolderModel::data(const QModelIndex& aIndex, int aRole) const
{
    if (!aIndex.isValid())
        return {};
    if (aRole == Qt::DisplayRole)
        return ToQString(Node(aIndex)->Name);
    if (aRole == Qt::DecorationRole)
        return QApplication::style()->standardIcon(QStyle::SP_DirIcon);
    return {};
}

bool TKyFolderModel::hasChildren(const QModelIndex& aParent) const
{
    const TNode* node = Node(aParent);
    // An unlisted folder claims to have children, so views draw an expander and call fetchMore.
    // Once listed, an empty folder loses its expander.
    return !node->Listed || !node->Children.empty();
}

bool TKyFolderModel::canFetchMore(const QModelIndex& aParent) const
{
    const TNode* node = Node(aParent);
    // Returns false while a listing runs, so a view asking again does not start a second worker
    // for the same folder.
    return !node->Listed && !node->Listing;
}

void TKyFolderModel::fetchMore(const QModelIndex& aParent)
{
    TNode* node = Node(aParent);
    if (node->Listed || node->Listing)
        return;
    // Listing is set before the worker starts and stays set until Listed clears it, which blocks a
    // second fetchMore for the node.
    node->Listing = true;
    // A slow or hanging folder (a network mount) must not hold up the window.
    fListings[node] = std::jthread([this, node, path = node->Path] {
        std::vector<std::string> names = ListFolders(path);
        QMetaObject::invokeMethod(
            this,
            [this, node, names = std::move(names)]() mutable {
                Listed(node, std::move(names));
            },
            Qt::QueuedConnection);
    });
}

void TKyFolderModel::Listed(TNode* aNode, std::vector<std::string> aNames)
{
    fListings.erase(aNode); // its worker has posted this answer and ends now
    aNode->Listing = false;
    aNode->Listed = true;
    const QModelIndex parent = IndexOf(aNode);
    if (!aNames.empty()) {
        // The folder had no rows, since it was unlisted, so the sorted names go in as rows 0 to
        // n-1.
        beginInsertRows(parent, 0, static_cast<int>(aNames.size()) - 1);
        for (std::string& name : aNames) {
            auto child = std::make_unique<TNode>();
            child->Path = ChildPath(aNode->Path, name);
            child->Name = std::move(name);
            child->Parent = aNode;
            aNode->Children.push_back(std::move(child));
        }
        endInsertRows();
    }
    // Lets the picker resume Advance after each listing arrives.
    if (OnListed)
        OnListed();
}

TKyFolderPicker::TKyFolderPicker(QWidget* aParent)
    : QDialog(aParent)
    , fModel(new TKyFolderModel(this))
    , fTree(new QTreeView(this))
    , fPathEdit(new QLineEdit(this))
{
    setWindowTitle(QString::fromUtf8(texts::kCaption));
    fTree->setModel(fModel);
    fTree->setHeaderHidden(true);
    fTree->setUniformRowHeights(true);
    auto* newFolder = new QPushButton(QString::fromUtf8(texts::kNewFolder), this);
    newFolder->setAutoDefault(false);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(newFolder);
    bottom->addStretch();
    bottom->addWidget(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fPathEdit);
    layout->addWidget(fTree, 1);
    layout->addLayout(bottom);
    resize(480, 420);

    // Advance runs after every listing, including those a user's expansion started; with no target
    // it returns at once.
    fModel->OnListed = [this] {
        Advance();
    };
    // The path field follows the current folder and is emptied when no folder is current.
    connect(fTree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& aIndex) {
        fPathEdit->setText(ToQString(fModel->Path(aIndex)));
    });
    connect(fPathEdit, &QLineEdit::returnPressed, this, &TKyFolderPicker::On_PathEdit_Return);
    connect(newFolder, &QPushButton::clicked, this, &TKyFolderPicker::On_NewFolder);
    // OK with no chosen folder keeps the dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (!SelectedPath().empty())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TKyFolderPicker::GoTo(std::string aPath)
{
    // Any path that is not absolute, empty included, heads for "/". For example, GoTo("home") goes
    // to "/".
    fTarget = aPath.empty() || aPath.front() != '/' ? std::string("/") : std::move(aPath);
    Advance();
}

std::string TKyFolderPicker::SelectedPath() const
{
    return fModel->Path(fTree->currentIndex());
}

void TKyFolderPicker::Advance()
{
    if (fTarget.empty())
        return;
    QModelIndex at = fModel->RootIndex();
    const std::string_view target = fTarget;
    // Splits the path at slashes and skips empty parts and "." parts, so "/usr//lib/." walks "usr"
    // and then "lib". Each call starts again from "/". Levels already listed are passed through
    // quickly, and the first unlisted level asks for a listing and stops.
    for (std::size_t start = 0; start < target.size();) {
        // find returns npos for the last part, and min turns that into the end of the string.
        const std::size_t end = std::min(target.find('/', start), target.size());
        const std::string_view part = target.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (!fModel->IsListed(at)) {
            fModel->fetchMore(at); // Advance goes on when the listing arrives
            return;
        }
        const QModelIndex child = fModel->Child(at, part);
        if (!child.isValid())
            break; // gone or never there: the deepest folder reached is chosen
        // A parent is expanded only once its child was found, so the tree opens along the way to
        // the chosen folder.
        fTree->expand(at);
        at = child;
    }
    // fTarget is cleared before the selection changes, so Busy turns false and later listings no
    // longer move the selection.
    fTarget.clear();
    fTree->setCurrentIndex(at);
    fTree->scrollTo(at);
}

void TKyFolderPicker::On_PathEdit_Return()
{
    // The typed text is turned back into bytes before the walk.
    GoTo(EncodeFileName(fPathEdit->text().toStdU16String()));
}

void TKyFolderPicker::On_NewFolder()
{
    const QModelIndex parent = fTree->currentIndex();
    const std::string folder = fModel->Path(parent);
    // With no folder chosen, there is nowhere to make one.
    if (folder.empty())
        return;
    bool ok = false;
    const QString name = QInputDialog::getText(this,
                                               QString::fromUtf8(texts::kNewFolder),
                                               QString::fromUtf8(texts::kNewFolderName),
                                               QLineEdit::Normal,
                                               QString::fromUtf8(texts::kNewFolder),
                                               &ok);
    if (!ok || name.isEmpty())
        return;
    const std::string path = ChildPath(folder, EncodeFileName(name.toStdU16String()));
    // A name with a slash, ".", or ".." is refused before mkdir and reported as EINVAL. Other
    // failures report mkdir's errno.
    const bool badName = name.contains(u'/') || name == QStringLiteral(".") || name == QStringLiteral("..");
    if (badName || ::mkdir(path.c_str(), 0777) != 0) {
        const int error = badName ? EINVAL : errno;
        QMessageBox::warning(this,
                             QString::fromUtf8(texts::kCaption),
                             QString::fromUtf8(texts::kCannotMake) + ToQString(path) + QStringLiteral("\n")
                                 + QString::fromStdU16String(ErrnoText(error)));
        return;
    }
    // The parent is listed again so the new folder appears. GoTo then selects the new folder once
    // that listing arrives.
    fModel->Relist(parent);
    GoTo(path);
}

bool KySelectFolder(QWidget* aParent, const std::string& aStart, std::u16string& aDirectory)
{
    // The result is cleared first, so it is empty after every false return.
    aDirectory.clear();
    TKyFolderPicker picker(aParent);
    picker.GoTo(aStart);
    // exec runs a nested event loop, in which the queued listings arrive and GoTo's walk finishes.
    if (picker.exec() != QDialog::Accepted || picker.SelectedPath().empty())
        return false;
    aDirectory = DecodeFileName(picker.SelectedPath());
    return true;
}

} // namespace vexa
