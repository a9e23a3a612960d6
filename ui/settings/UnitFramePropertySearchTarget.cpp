/*
 * Builds the search-target page: the catalogue's file name and last update time, the list of
 * search folders and the matching conditions, all read from and written to the TVexaBase of the
 * controller's current catalogue. SetValue fills the labels and conditions and then
 * SetSearchFolders fills the folder rows; both raise fNoEvent so the handlers skip the signals
 * their own filling raises. Adding, deleting, renaming or checking a folder and changing a
 * condition each write the base and call MarkChanged, which flags the catalogue as changed.
 * NormalizeFolderPath and SearchFolderName turn a chosen folder into the absolute path and caption
 * stored for it.
 */
#include "ui/settings/UnitFramePropertySearchTarget.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <tuple>
#include <vector>

#include <QCheckBox>
#include <QDateTime>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStorageInfo>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <sys/stat.h>
#include <unistd.h>

#include "catalogue/KyVexa.h"
#include "catalogue/KyVexaBase.h"
#include "controller/KyVexaProperty.h"
#include "query/KyFileHistoryList.h"
#include "support/KestrinUtil.h"
#include "support/KyUnicode.h"
#include "ui/KyDirTreeView.h"
#include "ui/settings/KyFolderPicker.h"

namespace vexa
{
namespace
{

struct TSearchTargetTexts {
    const char* Note = "反映には再読み込みが必要です。";
    const char* FileName = "ファイル名:";
    const char* Unsaved = "ファイル名:未保存";
    const char* LastUpdate = "最終更新日：";
    const char* Folders = "検索フォルダ";
    const char* Name = "名称";
    const char* Path = "パス";
    const char* Add = "追加";
    const char* Delete = "削除";
    const char* Conditions = "条件";
    const char* IgnoreZenHan = "全角、半角を区別しない";
    const char* IgnoreBigSmall = "大文字、小文字を区別しない";
    const char* IncludeExtension = "ファイル名検索に拡張子を含める";
    const char* FileLimitation = "１フォルダ内の最大ファイル検索数を制限";
    const char* Pieces = "個まで";
};
constexpr TSearchTargetTexts kTexts;

constexpr int kNameColumnWidth = 130; // logical pixels
constexpr int kCountFieldWidth = 48;
constexpr int kCaptionRole = Qt::UserRole; // the caption the row was filled with, to tell an edit from a check

QString Text(const char* aText)
{
    return QString::fromUtf8(aText);
}

QString FromUtf16(std::u16string_view aText)
{
    return QString::fromUtf16(aText.data(), static_cast<qsizetype>(aText.size()));
}

// Only the name column is edited in place; the path is what the scan walks.
class TReadOnlyDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Returning no editor makes the path column read-only while the name column keeps the edit
    // triggers set on the list.
    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override { return nullptr; }
};

// The catalogue's time as the desktop writes a date and time; empty for a catalogue never scanned.
QString DateTimeText(TDateTime aValue)
{
    // 0 counts as a catalogue never scanned, and a non-finite value cannot be converted; both give
    // an empty text.
    if (aValue == 0 || !std::isfinite(aValue))
        return {};
    // The whole part counts days from 1899-12-30 and the fraction is the time of day: 1.75 is
    // 1899-12-31 at 18:00. floor keeps the fraction positive for a negative value, so -0.25 is
    // 1899-12-29 at 18:00.
    const double days = std::floor(aValue);
    const auto msecs = static_cast<qint64>(std::llround((aValue - days) * 86400000.0));
    const QDate date = QDate(1899, 12, 30).addDays(static_cast<qint64>(days));
    // A fraction just under 1 can round to a full day's milliseconds; the cap keeps the time at
    // 23:59:59.999 instead of rolling over to midnight.
    const QDateTime time(date, QTime(0, 0).addMSecs(static_cast<int>(std::min<qint64>(msecs, 86399999))));
    return QLocale::system().toString(time, QLocale::ShortFormat);
}

std::u16string CurrentFolder()
{
    std::vector<char> buffer(4096);
    // getcwd fails with ERANGE when the buffer is too short, so the buffer doubles until the path
    // fits; any other failure gives an empty path, which NormalizeFolderPath treats as no current
    // folder.
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE)
            return {};
        buffer.resize(buffer.size() * 2);
    }
    return DecodeFileName(buffer.data());
}

bool IsExistingFolder(std::u16string_view aPath)
{
    struct stat status {
    };
    // An empty path is rejected before stat is called; stat follows symbolic links, so a link to a
    // folder counts as a folder.
    return !aPath.empty() && ::stat(EncodeFileName(aPath).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Whether aPath is where a file system is mounted, and that file system's label. A path that is no UTF-8 cannot
// be asked through Qt, and no mount point is named so in practice.
bool MountRoot(const std::u16string& aPath, std::u16string& aLabel)
{
    aLabel.clear();
    const std::string bytes = EncodeFileName(aPath);
    const QString path = QString::fromUtf8(bytes);
    // The bytes decoded again as UTF-8 must give back the same path; otherwise the name is not
    // UTF-8 and the answer is false.
    if (path.toStdU16String() != aPath)
        return false;
    const QStorageInfo storage(path);
    // Only the mount's own root counts: a folder inside a mounted file system reports that mount's
    // root, which differs from the folder's path.
    if (!storage.isValid() || storage.rootPath() != path)
        return false;
    // A file system that is not ready is still a mount root, only without a label.
    if (storage.isReady())
        aLabel = storage.name().toStdU16String();
    return true;
}

} // namespace

// Joins a relative path to aCurrentFolder and resolves it by its text alone: empty parts and "."
// are dropped and ".." removes the part before it, never climbing above the root. "b/../c/" under
// "/home/a" gives "/home/a/c", and "/.." gives "/". An empty path, or a relative one with no
// current folder, gives an empty result.
std::u16string NormalizeFolderPath(std::u16string_view aPath, std::u16string_view aCurrentFolder)
{
    if (aPath.empty())
        return {};
    std::u16string whole;
    if (aPath.front() != u'/') {
        if (aCurrentFolder.empty())
            return {};
        whole.assign(aCurrentFolder);
        whole.push_back(u'/');
    }
    whole.append(aPath);
    std::vector<std::u16string_view> parts;
    const std::u16string_view text = whole;
    // The loop runs one step past the last slash so the final part is taken too; find returns npos
    // there, which is clamped to the size.
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t end = std::min(text.find(u'/', at), text.size());
        const std::u16string_view part = text.substr(at, end - at);
        if (part == u"..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != u".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    std::u16string path;
    for (const std::u16string_view part : parts) {
        path.push_back(u'/');
        path.append(part);
    }
    // A path with no parts left is the root itself.
    return path.empty() ? std::u16string(u"/") : path;
}

// The caption of a new folder: a mount root with a label shows as label(path), an unlabelled mount
// root or "/" as the whole path, and anything else as its last part. "/media/usb" labelled "DATA"
// gives "DATA(/media/usb)"; "/home/a/docs" gives "docs".
std::u16string SearchFolderName(std::u16string_view aPath, bool aMountRoot, std::u16string_view aLabel)
{
    if (aMountRoot && !aLabel.empty()) {
        std::u16string name(aLabel);
        name.push_back(u'(');
        name.append(aPath);
        name.push_back(u')');
        return name;
    }
    if (aMountRoot || aPath == u"/")
        return std::u16string(aPath);
    const std::size_t slash = aPath.find_last_of(u'/');
    return std::u16string(slash == std::u16string_view::npos ? aPath : aPath.substr(slash + 1));
}

TFrameProperty_Search_Target::TFrameProperty_Search_Target(QWidget* aParent)
    : QWidget(aParent)
{
    // Qt's file dialog lists no folder whose name is not UTF-8: this chooser works on the bytes.
    OnSelectDirectory = [this](std::u16string& aDirectory) {
        // The chooser starts in the process's current folder, handed over as bytes.
        return KySelectFolder(this, EncodeFileName(CurrentFolder()), aDirectory);
    };

    Label1 = new QLabel(Text(kTexts.Note), this);
    QPalette red = Label1->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    Label1->setPalette(red);
    LVexaFileName = new QLabel(this);
    LVexaFileName->setTextFormat(Qt::PlainText);
    // A long path is cut at the page's edge instead of widening the dialog; the tooltip shows all of it.
    LVexaFileName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    LVexaLastUpdate = new QLabel(this);

    auto* folders = new QGroupBox(Text(kTexts.Folders), this);
    LVSearchFolder = new QTreeWidget(folders);
    LVSearchFolder->setRootIsDecorated(false);
    LVSearchFolder->setColumnCount(2);
    LVSearchFolder->setHeaderLabels({Text(kTexts.Name), Text(kTexts.Path)});
    LVSearchFolder->header()->setStretchLastSection(true);
    LVSearchFolder->header()->resizeSection(0, kNameColumnWidth);
    LVSearchFolder->setItemDelegateForColumn(1, new TReadOnlyDelegate(LVSearchFolder));
    // A name is edited by clicking its row again once it is selected, or by the edit key; a double
    // click does not start an edit.
    LVSearchFolder->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    BtnAddFolder = new QPushButton(Text(kTexts.Add), folders);
    BtnDeleteFolder = new QPushButton(Text(kTexts.Delete), folders);
    auto* folderButtons = new QHBoxLayout;
    folderButtons->addWidget(BtnAddFolder);
    folderButtons->addWidget(BtnDeleteFolder);
    folderButtons->addStretch();
    auto* folderLayout = new QVBoxLayout(folders);
    folderLayout->addWidget(LVSearchFolder);
    folderLayout->addLayout(folderButtons);

    auto* conditions = new QGroupBox(Text(kTexts.Conditions), this);
    CVexaIgnoreZenHan = new QCheckBox(Text(kTexts.IgnoreZenHan), conditions);
    CVexaIgnoreBigSmall = new QCheckBox(Text(kTexts.IgnoreBigSmall), conditions);
    CVexaIncludeExtension = new QCheckBox(Text(kTexts.IncludeExtension), conditions);
    CVexaFileLimitation = new QCheckBox(Text(kTexts.FileLimitation), conditions);
    // Shows 1000 until SetValue replaces it with the catalogue's count.
    EVexaFileLimitationCount = new QLineEdit(QStringLiteral("1000"), conditions);
    // Only digits can be typed, so no sign; an empty text is still allowed and is dealt with when
    // editing ends.
    EVexaFileLimitationCount->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), EVexaFileLimitationCount));
    EVexaFileLimitationCount->setMinimumWidth(kCountFieldWidth);
    EVexaFileLimitationCount->setMaximumWidth(kCountFieldWidth * 2);
    auto* limit = new QHBoxLayout;
    limit->addWidget(CVexaFileLimitation);
    limit->addWidget(EVexaFileLimitationCount);
    limit->addWidget(new QLabel(Text(kTexts.Pieces), conditions));
    limit->addStretch();
    auto* conditionLayout = new QVBoxLayout(conditions);
    conditionLayout->addWidget(CVexaIgnoreZenHan);
    conditionLayout->addWidget(CVexaIgnoreBigSmall);
    conditionLayout->addWidget(CVexaIncludeExtension);
    conditionLayout->addLayout(limit);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(LVexaFileName);
    layout->addWidget(LVexaLastUpdate);
    layout->addWidget(folders, 1);
    layout->addWidget(conditions);

    connect(BtnAddFolder, &QPushButton::clicked, this, &TFrameProperty_Search_Target::BtnAddFolderClick);
    connect(BtnDeleteFolder, &QPushButton::clicked, this, &TFrameProperty_Search_Target::BtnDeleteFolderClick);
    // One handler serves both a check toggle and a rename, which both raise itemChanged.
    connect(LVSearchFolder, &QTreeWidget::itemChanged, this, &TFrameProperty_Search_Target::On_LVSearchFolder_Change);
    // All four boxes share one handler, which reads every condition back at once.
    for (QCheckBox* box : {CVexaIgnoreZenHan, CVexaIgnoreBigSmall, CVexaIncludeExtension, CVexaFileLimitation})
        connect(box, &QCheckBox::clicked, this, &TFrameProperty_Search_Target::CVexaClick);
    connect(EVexaFileLimitationCount,
            &QLineEdit::editingFinished,
            this,
            &TFrameProperty_Search_Target::EVexaFileLimitationCountExit);
}

void TFrameProperty_Search_Target::SetVexaProperty(TVexaProperty& aValue)
{
    fVexaProperty = &aValue;
    SetValue();
}

TVexaBase* TFrameProperty_Search_Target::Base() const
{
    // Without a catalogue there is no base, and every handler then returns without changing
    // anything.
    return fVexaProperty && fVexaProperty->Vexa() ? &fVexaProperty->Vexa()->Base() : nullptr;
}

void TFrameProperty_Search_Target::SetValue()
{
    TVexaBase* base = Base();
    // Without a base the page keeps whatever it showed before.
    if (!base)
        return;
    fNoEvent = true;
    // Entry 0 of the file history is the open catalogue file.
    const TKyFileHistoryList* files = fVexaProperty->VexaFileHistoryList;
    if (files && files->Count() > 0)
        LVexaFileName->setText(Text(kTexts.FileName) + FromUtf16(files->Strings(0)));
    else
        LVexaFileName->setText(Text(kTexts.Unsaved));
    LVexaFileName->setToolTip(LVexaFileName->text());
    LVexaLastUpdate->setText(Text(kTexts.LastUpdate) + DateTimeText(base->LastUpdate()));
    CVexaIgnoreZenHan->setChecked(base->IgnoreZenHan);
    CVexaIgnoreBigSmall->setChecked(base->IgnoreBigSmall);
    CVexaIncludeExtension->setChecked(base->IncludeExtension);
    CVexaFileLimitation->setChecked(base->FileLimitation);
    EVexaFileLimitationCount->setText(QString::number(base->FileLimitationCount));
    // fNoEvent is lowered before SetSearchFolders, which raises it again for its own filling.
    fNoEvent = false;
    SetSearchFolders();
}

void TFrameProperty_Search_Target::SetSearchFolders()
{
    TVexaBase* base = Base();
    if (!base)
        return;
    fNoEvent = true;
    LVSearchFolder->clear();
    const TKyKeyValueList& folders = base->RootDirs();
    for (int i = 0; i < folders.Count(); ++i) {
        const TKyKeyValueItem& folder = folders.KeyValueItem(i);
        // A folder with no name is captioned with its path.
        const QString caption = FromUtf16(folder.Key.empty() ? folder.Value : folder.Key);
        auto* row = new QTreeWidgetItem(LVSearchFolder, {caption, FromUtf16(folder.Value)});
        // The caption is also kept under kCaptionRole so that On_LVSearchFolder_Change can tell a
        // rename from a check toggle, as both raise itemChanged on column 0.
        row->setData(0, kCaptionRole, caption);
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
        row->setCheckState(0, folder.Visible ? Qt::Checked : Qt::Unchecked);
    }
    fNoEvent = false;
}

void TFrameProperty_Search_Target::BtnAddFolderClick()
{
    TVexaBase* base = Base();
    std::u16string chosen;
    if (!base || !OnSelectDirectory || !OnSelectDirectory(chosen))
        return;
    // A relative choice is resolved against the current folder; if the result is not an existing
    // folder, nothing is added.
    const std::u16string path = NormalizeFolderPath(chosen, CurrentFolder());
    if (!IsExistingFolder(path))
        return;
    TKyKeyValueList& folders = base->RootDirs();
    // A folder already listed under the same path is only checked again and keeps its name; a new
    // one is appended, checked, with the caption SearchFolderName gives it.
    if (const int found = folders.FindValue(path); found >= 0) {
        folders.KeyValueItem(found).Visible = true;
    } else {
        std::u16string label;
        const bool mountRoot = MountRoot(path, label);
        folders.AddKeyValue(SearchFolderName(path, mountRoot, label), path, true);
    }
    MarkChanged();
    SetSearchFolders();
}

void TFrameProperty_Search_Target::BtnDeleteFolderClick()
{
    TVexaBase* base = Base();
    const QList<QTreeWidgetItem*> selected = LVSearchFolder->selectedItems();
    if (!base || selected.isEmpty())
        return;
    // Rows match RootDirs one to one, so the first selected row's index is the folder's index.
    const int row = LVSearchFolder->indexOfTopLevelItem(selected.front());
    if (row < 0 || row >= base->RootDirs().Count())
        return;
    base->RootDirs().DeleteItem(row);
    MarkChanged();
    SetSearchFolders();
}

void TFrameProperty_Search_Target::On_LVSearchFolder_Change(QTreeWidgetItem* aItem, int aColumn)
{
    TVexaBase* base = Base();
    if (fNoEvent || !base || aColumn != 0)
        return;
    const int row = LVSearchFolder->indexOfTopLevelItem(aItem);
    if (row < 0 || row >= base->RootDirs().Count())
        return;
    const bool checked = aItem->checkState(0) == Qt::Checked;
    // Only a real difference from the stored Visible is written and marks the catalogue changed.
    if (checked != base->RootDirs().KeyValueItem(row).Visible)
        LVSearchFolderItemChecked(row, checked);
    const QString caption = aItem->text(0);
    // A text that differs from the stored caption is a rename. The stored caption is updated
    // first, under fNoEvent because setData can raise itemChanged again, and then the rename is
    // applied.
    if (caption != aItem->data(0, kCaptionRole).toString()) {
        fNoEvent = true;
        aItem->setData(0, kCaptionRole, caption);
        fNoEvent = false;
        LVSearchFolderEdited(row, caption.toStdU16String());
    }
}

void TFrameProperty_Search_Target::LVSearchFolderItemChecked(int aRow, bool aChecked)
{
    // Base() is not null here: the only caller has already checked it.
    Base()->RootDirs().KeyValueItem(aRow).Visible = aChecked;
    MarkChanged();
}

void TFrameProperty_Search_Target::LVSearchFolderEdited(int aRow, const std::u16string& aText)
{
    TVexaBase* base = Base();
    TKyKeyValueItem& folder = base->RootDirs().KeyValueItem(aRow);
    // A folder added since the last scan has no root entry yet; it keeps the typed name for the scan to give it.
    folder.Key = aText;
    MarkChanged();
    // The scanned root whose path equals the folder's path is renamed in the catalogue too, and
    // its tree node text is refreshed when ChangeName succeeds; only the first match is renamed.
    // name is a copy, so the call works on that copy and not on aText.
    for (TKyFile* root : base->RootFiles().Items()) {
        if (root->Path() != folder.Value)
            continue;
        std::u16string name = aText;
        if (fVexaProperty->Vexa()->ChangeName(root, name) && fVexaProperty->TreeView)
            fVexaProperty->TreeView->SetNodeText(root);
        break;
    }
}

void TFrameProperty_Search_Target::CVexaClick()
{
    TVexaBase* base = Base();
    if (fNoEvent || !base)
        return;
    // The five conditions are compared as one tuple, taken before and after the controls are read
    // back.
    const auto conditions = [base] {
        return std::tuple(base->IgnoreZenHan,
                          base->IgnoreBigSmall,
                          base->IncludeExtension,
                          base->FileLimitation,
                          base->FileLimitationCount);
    };
    const auto before = conditions();
    base->IgnoreZenHan = CVexaIgnoreZenHan->isChecked();
    base->IgnoreBigSmall = CVexaIgnoreBigSmall->isChecked();
    base->IncludeExtension = CVexaIncludeExtension->isChecked();
    base->FileLimitation = CVexaFileLimitation->isChecked();
    // The present count is passed as KyStrToInt's second argument; the exit handler then shows
    // whatever count results.
    base->FileLimitationCount =
        KyStrToInt(EVexaFileLimitationCount->text().toStdU16String(), base->FileLimitationCount);
    // Leaving the field untouched is no edit: the close need not write the catalogue for it.
    if (conditions() != before)
        MarkChanged();
}

void TFrameProperty_Search_Target::EVexaFileLimitationCountExit()
{
    TVexaBase* base = Base();
    if (fNoEvent || !base)
        return;
    // Shares CVexaClick's write-back, so every condition is read back, not only the count.
    CVexaClick();
    // An emptied field would read as no limit at all; it shows the count that is kept.
    const QString count = QString::number(base->FileLimitationCount);
    // The field is rewritten only when its text differs from the kept count, under fNoEvent.
    if (EVexaFileLimitationCount->text() != count) {
        fNoEvent = true;
        EVexaFileLimitationCount->setText(count);
        fNoEvent = false;
    }
}

void TFrameProperty_Search_Target::MarkChanged()
{
    // Flags the open catalogue as changed; each caller has already found a base, so Vexa() is not
    // null here.
    fVexaProperty->Vexa()->SetChanged();
}

} // namespace vexa
