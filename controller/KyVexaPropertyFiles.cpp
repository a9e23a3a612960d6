// The controller's files and dialogs: opening and saving a catalogue under a name the user chooses, and the
// desktop's dialogs it uses unless a test replaces them.
#include "controller/KyVexaPropertyFiles.h"

#include <cerrno>
#include <cstdlib>

#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <sys/stat.h>

#include "catalogue/KyVexa.h"
#include "controller/KyVexaProperty.h"
#include "platform/KyDesktopOpen.h"
#include "query/KyFileHistoryList.h"
#include "support/KyFileIO.h"
#include "support/KyUnicode.h"
#include "thumbnails/KyThumbnailDB.h"
#include "ui/UnitThumbnailSize.h"

namespace vexa
{

namespace
{

// ShowFileDialog strips the leading dot before Qt gets it as the default suffix, so a name typed
// as "list" in the save dialog comes back as "list.vexa".
constexpr char16_t kCatalogueDefaultExt[] = u".vexa";
// Pairs of description and pattern joined by '|'. Each description already ends in its pattern in
// parentheses, so QtNameFilters only joins the two entries with ";;" and adds nothing to them.
constexpr char16_t kCatalogueFilter[] = u"Vexaデータ(*.vexa)|*.vexa|全て(*.*)|*.*";
constexpr char16_t kMessageCaption[] = u"Vexa";

// The size is passed explicitly, so the view needs no terminating zero.
QString ToQString(std::u16string_view aText)
{
    return QString::fromUtf16(aText.data(), static_cast<qsizetype>(aText.size()));
}

// Makes aPath and the folders above it; true when it is a folder now.
bool MakeFolders(const std::string& aPath)
{
    struct stat status {
    };
    if (::stat(aPath.c_str(), &status) == 0)
        return S_ISDIR(status.st_mode);
    const std::size_t slash = aPath.rfind('/');
    // The slash > 0 test stops the climb at a top-level name such as /home, so the root itself is
    // never passed to mkdir.
    if (slash != std::string::npos && slash > 0 && !MakeFolders(aPath.substr(0, slash)))
        return false;
    // EEXIST counts as success because the folder may have appeared between the stat and the
    // mkdir.
    return ::mkdir(aPath.c_str(), 0700) == 0 || errno == EEXIST;
}

// The thumbnail client's save dialog, through the controller's file dialog.
class TControllerSaveDialog final : public TKySaveDialogProvider
{
public:
    explicit TControllerSaveDialog(TVexaProperty& aOwner)
        : fOwner(aOwner)
    {
    }

    bool Execute(const TKySaveDialogOptions& aOptions, std::string& aFileName) override
    {
        if (!fOwner.OnFileDialog)
            return false;
        TKyFileDialogRequest request;
        request.Save = true;
        request.Filter = aOptions.Filter;
        // No DefaultExt is set here, so the dialog adds no suffix to the name the user types.
        request.InitialPath = EncodeFileName(aOptions.FileName);
        return fOwner.OnFileDialog(request, aFileName);
    }

private:
    TVexaProperty& fOwner;
};

// The desktop's file dialog; Qt's own, so that it reads in Japanese on every desktop.
bool ShowFileDialog(QWidget* aParent, const TKyFileDialogRequest& aRequest, std::string& aPath)
{
    std::string initial = aRequest.InitialPath;
    if (initial.empty() || initial.front() != '/') {
        const std::string folder = KyUserDataFolder();
        initial = initial.empty() ? folder : folder + "/" + initial;
    }
    QFileDialog dialog(aParent);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(aRequest.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Open accepts only an existing file, while save also accepts a new name.
    dialog.setFileMode(aRequest.Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters(ToQString(QtNameFilters(aRequest.Filter)).split(QStringLiteral(";;")));
    std::u16string_view ext = aRequest.DefaultExt;
    if (!ext.empty() && ext.front() == u'.')
        ext.remove_prefix(1);
    dialog.setDefaultSuffix(ToQString(ext));
    const std::u16string initialText = DecodeFileName(initial);
    struct stat status {
    };
    // An existing folder is opened as it is. Otherwise the text is split at its last slash into a
    // folder and a preselected name, and "/name" opens "/" with "name" selected.
    if (::stat(initial.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
        dialog.setDirectory(ToQString(initialText));
    } else {
        const std::size_t slash = initialText.rfind(u'/');
        dialog.setDirectory(ToQString(std::u16string_view(initialText).substr(0, slash == 0 ? 1 : slash)));
        dialog.selectFile(ToQString(std::u16string_view(initialText).substr(slash + 1)));
    }
    // On cancel, aPath is left untouched.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    aPath = EncodeFileName(dialog.selectedFiles().constFirst().toStdU16String());
    // A name that encodes to nothing counts as no choice.
    return !aPath.empty();
}

} // namespace

bool FileExists(const std::string& aPath)
{
    struct stat status {
    };
    // An empty path is refused without calling stat. stat follows links, so a link to a file
    // counts as a file.
    return !aPath.empty() && ::stat(aPath.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

std::string KyUserDataFolder()
{
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    std::string folder;
    // A relative XDG_DATA_HOME is ignored and the code falls back to HOME. If HOME is missing or
    // relative as well, the result is empty.
    if (dataHome && dataHome[0] == '/') {
        folder = dataHome;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/')
            return {};
        folder = std::string(home) + "/.local/share";
    }
    folder += "/Kestrin";
    return MakeFolders(folder) ? folder : std::string();
}

std::u16string ThumbnailCacheError(const std::string& aPath, const TKyDBError& aError)
{
    // A file that opened but is not a cache gets its own message. Every other failure adds the
    // errno text in parentheses.
    if (aError.NotCacheFile)
        return u"サムネイルキャッシュファイルではありません：" + DecodeFileName(aPath);
    return u"サムネイルキャッシュファイルを開けません：" + DecodeFileName(aPath) + u"（" + ErrnoText(aError.Errno)
        + u"）";
}

// For example, "Text|*.txt|All|*" gives "Text (*.txt);;All (*)". A trailing description with no
// bar gets an empty pattern and is kept alone.
std::u16string QtNameFilters(std::u16string_view aFilter)
{
    std::u16string result;
    std::size_t start = 0;
    while (start < aFilter.size()) {
        const std::size_t bar = aFilter.find(u'|', start);
        const std::u16string_view description =
            aFilter.substr(start, bar == std::u16string_view::npos ? std::u16string_view::npos : bar - start);
        std::u16string_view pattern;
        // The end is assumed first, so the loop stops unless a bar follows the pattern.
        start = aFilter.size();
        if (bar != std::u16string_view::npos) {
            const std::size_t next = aFilter.find(u'|', bar + 1);
            pattern =
                aFilter.substr(bar + 1, next == std::u16string_view::npos ? std::u16string_view::npos : next - bar - 1);
            if (next != std::u16string_view::npos)
                start = next + 1;
        }
        if (!result.empty())
            result += u";;";
        result += description;
        // Qt reads the patterns from the description's last parentheses.
        const std::u16string shown = u"(" + std::u16string(pattern) + u")";
        // An empty pattern adds nothing, and a description that already ends in "(pattern)" is not
        // given a second copy.
        if (!pattern.empty() && !description.ends_with(shown))
            result += u" " + shown;
    }
    return result;
}

void TVexaProperty::BindDefaultDialogs()
{
    // QPointer turns into null once the main form is deleted, so a later dialog has no parent
    // instead of a freed one.
    const QPointer<QWidget> owner(fMainForm);
    OnFileDialog = [owner](const TKyFileDialogRequest& aRequest, std::string& aPath) {
        return ShowFileDialog(owner, aRequest, aPath);
    };
    // Only Yes answers true.
    OnAskYesNo = [owner](const std::u16string& aCaption, const std::u16string& aText) {
        return QMessageBox::question(owner, ToQString(aCaption), ToQString(aText), QMessageBox::Yes | QMessageBox::No)
            == QMessageBox::Yes;
    };
    OnAskIconSize = [owner](std::int32_t& aWidth, std::int32_t& aHeight) {
        // The dialog starts from the current sides. On cancel, aWidth and aHeight keep them.
        TFormThumbnailSize dialog(owner);
        dialog.SetThumbnailWidth(aWidth);
        dialog.SetThumbnailHeight(aHeight);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        aWidth = dialog.ThumbnailWidth();
        aHeight = dialog.ThumbnailHeight();
        return true;
    };
    OnShowMessage = [owner](const std::u16string& aText) {
        QMessageBox::warning(owner, ToQString(kMessageCaption), ToQString(aText));
    };
    // Captures the controller rather than the form, so errors go through ShowMessage and whatever
    // message handler is bound.
    OnShellOpen = [this](const std::u16string& aPath) {
        std::u16string error;
        if (!KyShellOpen(aPath, error))
            ShowMessage(error);
    };
    fSaveDialog = std::make_unique<TControllerSaveDialog>(*this);
    // Assigned right after the replacement, so the pointer never keeps the adapter freed by
    // make_unique's assignment.
    ThumbnailSaveDialog = fSaveDialog.get();
}

void TVexaProperty::File_Open()
{
    if (!OnFileDialog)
        return;
    TKyFileDialogRequest request;
    // No InitialPath is set, so ShowFileDialog starts in the user data folder.
    request.DefaultExt = kCatalogueDefaultExt;
    request.Filter = kCatalogueFilter;
    std::string path;
    if (OnFileDialog(request, path) && !path.empty())
        File_Open(path);
}

void TVexaProperty::File_SaveAs()
{
    // Needs a catalogue to write and a history list to record the name in.
    if (!OnFileDialog || !fVexa || !VexaFileHistoryList)
        return;
    TKyFileDialogRequest request;
    request.Save = true;
    request.DefaultExt = kCatalogueDefaultExt;
    request.Filter = kCatalogueFilter;
    std::string path;
    if (!OnFileDialog(request, path) || path.empty())
        return;
    // Refused before the name becomes the current catalogue file: a file that is no catalogue stays as it is.
    std::u16string error;
    if (!TVexa::CanSaveTo(path, error)) {
        ShowMessage(error);
        return;
    }
    // Written even when unchanged: the user asked for this file.
    VexaFileHistoryList->AddPath(DecodeFileName(path));
    // AddPath has already run at this point, so the history holds the path whatever the write
    // returns. The error text is refilled by SaveToFile.
    if (!fVexa->SaveToFile(path, error))
        ShowMessage(error);
}

} // namespace vexa
