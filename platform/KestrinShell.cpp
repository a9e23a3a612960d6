/*
 * Maps CSIDL-numbered special folders onto Qt's XDG standard locations, runs the folder-picker
 * dialog, reads a volume's label and moves files to the trash through GIO. SendToRecycleBin is the
 * user-facing path: it can first ask a yes/no question naming up to ten paths, then hands the
 * whole list to KyMoveToTrash, which tries each path on its own and collects what failed, and
 * finally shows one warning listing every failed path with its reason. Paths are turned into bytes
 * with EncodeFileName before they reach stat or GIO, so names that are not UTF-8 still resolve. No
 * state is kept between calls.
 */
#include "platform/KestrinShell.h"

#include <algorithm>

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QString>
#include <QStringList>
#include <gio/gio.h>
#include <sys/stat.h>

#include "support/KyUnicode.h"

namespace vexa
{

namespace
{

namespace Texts
{
constexpr char16_t kSelectDirectoryCaption[] = u"フォルダの指定";
constexpr char16_t kTrashTitle[] = u"ごみ箱に移動";
constexpr char16_t kTrashAskOne[] = u"「%1」をごみ箱に移動しますか?";
constexpr char16_t kTrashAskMany[] = u"%1 個の項目をごみ箱に移動しますか?";
constexpr char16_t kTrashAskMore[] = u"ほか %1 個";
constexpr char16_t kTrashFailed[] = u"次の項目をごみ箱に移動できませんでした。";
} // namespace Texts

// Example: with 14 paths the question lists the first 10 by name and then one line giving the
// remaining count, 4.
constexpr std::size_t kTrashNamesShown = 10; // paths a question for several entries lists

QString ToQString(std::u16string_view aText)
{
    // The view is copied into a std::u16string first because fromStdU16String takes a string, not
    // a view.
    return QString::fromStdU16String(std::u16string(aText));
}

bool IsDirectory(const QString& aPath)
{
    struct stat status {
    };
    const std::string bytes = EncodeFileName(aPath.toStdU16String());
    // An empty path is refused before stat is trusted; stat follows symbolic links, so a link to a
    // folder counts as a folder.
    return !aPath.isEmpty() && ::stat(bytes.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// CSIDL numbers with an XDG counterpart; the rest (virtual folders, Windows system folders) have none.
bool SpecialFolderLocation(std::int32_t aIndex, QStandardPaths::StandardLocation& aLocation, QString& aBelow)
{
    // Only case 7 writes aBelow, so the caller must pass it empty; GetSpecialFolderPath hands in a
    // fresh QString.
    switch (aIndex) {
    case 0: // desktop
    case 16: // desktop directory
        aLocation = QStandardPaths::DesktopLocation;
        return true;
    case 2: // start menu programs
        aLocation = QStandardPaths::ApplicationsLocation;
        return true;
    case 5: // documents
        aLocation = QStandardPaths::DocumentsLocation;
        return true;
    case 7: // start-up
        aLocation = QStandardPaths::GenericConfigLocation;
        // Example: with the writable config location at ~/.config, number 7 gives
        // ~/.config/autostart.
        aBelow = QStringLiteral("/autostart");
        return true;
    case 13: // music
        aLocation = QStandardPaths::MusicLocation;
        return true;
    case 14: // videos
        aLocation = QStandardPaths::MoviesLocation;
        return true;
    case 20: // fonts
        aLocation = QStandardPaths::FontsLocation;
        return true;
    case 21: // templates
        aLocation = QStandardPaths::TemplatesLocation;
        return true;
    case 26: // roaming application data
        aLocation = QStandardPaths::GenericConfigLocation;
        return true;
    case 28: // local application data
        aLocation = QStandardPaths::GenericDataLocation;
        return true;
    case 39: // pictures
        aLocation = QStandardPaths::PicturesLocation;
        return true;
    case 40: // profile
        aLocation = QStandardPaths::HomeLocation;
        return true;
    default:
        return false;
    }
}

} // namespace

std::u16string GetSpecialFolderPath(std::int32_t aIndex)
{
    QStandardPaths::StandardLocation location{};
    QString below;
    if (!SpecialFolderLocation(aIndex, location, below))
        return {};
    // The folder must already exist: a location Qt names but nobody created gives an empty result,
    // and so does an empty location with nothing appended.
    const QString path = QStandardPaths::writableLocation(location) + below;
    return IsDirectory(path) ? path.toStdU16String() : std::u16string();
}

bool KySelectDirectory(std::u16string_view aRootFolder, std::u16string& aDirectory)
{
    // Cleared first, so a cancelled dialog always leaves aDirectory empty.
    aDirectory.clear();
    // The widget dialog on every desktop: it always has the path box and the new-folder button.
    QFileDialog dialog(nullptr, QString::fromUtf16(Texts::kSelectDirectoryCaption), ToQString(aRootFolder));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    // Directory mode lets one folder be picked; the emptiness check above keeps constFirst from
    // running on an empty list.
    aDirectory = dialog.selectedFiles().constFirst().toStdU16String();
    return true;
}

std::u16string GetVolumeName(std::u16string_view aFolder)
{
    if (aFolder.empty())
        return {};
    // QStorageInfo finds the mounted file system that holds the path; its label may itself be
    // empty.
    const QStorageInfo storage(ToQString(aFolder));
    if (!storage.isValid() || !storage.isReady())
        return {};
    return storage.name().toStdU16String();
}

bool KyMoveToTrash(const std::vector<std::u16string>& aFileList, std::vector<TKyTrashFailure>& aFailures)
{
    aFailures.clear();
    // Each path is trashed on its own, so one failure does not stop the rest, and aFailures keeps
    // the input order.
    for (const std::u16string& path : aFileList) {
        const std::string bytes = EncodeFileName(path);
        GFile* file = g_file_new_for_path(bytes.c_str());
        GError* error = nullptr;
        if (!g_file_trash(file, nullptr, &error)) {
            TKyTrashFailure failure;
            failure.Path = path;
            // The reason stays empty when GIO returned no error object; g_clear_error frees the
            // error and resets the pointer for the next path.
            failure.Reason = error != nullptr ? Utf8ToText(error->message) : std::u16string();
            aFailures.push_back(std::move(failure));
            g_clear_error(&error);
        }
        // The GFile reference is released whether the move worked or not.
        g_object_unref(file);
    }
    return aFailures.empty();
}

TKyTrashResult SendToRecycleBin(QWidget* aHandle, const std::vector<std::u16string>& aFileList, bool aDlg)
{
    // An empty list counts as moved without a question and without any GIO call.
    if (aFileList.empty())
        return TKyTrashResult::trMoved;
    if (aDlg) {
        // The %1 placeholder takes the path itself for one entry and the count for several.
        QString question = aFileList.size() == 1
            ? QString::fromUtf16(Texts::kTrashAskOne).arg(ToQString(aFileList.front()))
            : QString::fromUtf16(Texts::kTrashAskMany).arg(aFileList.size());
        // The user sees what goes, not only how many: the first few by name, then how many more.
        if (aFileList.size() > 1) {
            question += u'\n';
            const std::size_t shown = std::min(aFileList.size(), kTrashNamesShown);
            for (std::size_t i = 0; i < shown; ++i)
                question += u'\n' + ToQString(aFileList[i]);
            if (aFileList.size() > shown)
                question += u'\n' + QString::fromUtf16(Texts::kTrashAskMore).arg(aFileList.size() - shown);
        }
        // Any answer but Yes, including closing the box, cancels before any file is touched.
        if (QMessageBox::question(aHandle, QString::fromUtf16(Texts::kTrashTitle), question) != QMessageBox::Yes)
            return TKyTrashResult::trCancelled;
    }
    std::vector<TKyTrashFailure> failures;
    if (KyMoveToTrash(aFileList, failures))
        return TKyTrashResult::trMoved;
    // The message starts with the fixed heading line, then one "path: reason" line per failure.
    QStringList lines{QString::fromUtf16(Texts::kTrashFailed)};
    for (const TKyTrashFailure& failure : failures)
        lines << ToQString(failure.Path) + QStringLiteral(": ") + ToQString(failure.Reason);
    QMessageBox::warning(aHandle, QString::fromUtf16(Texts::kTrashTitle), lines.join(u'\n'));
    // trFailed is returned even when only some paths failed; those that were moved stay in the
    // trash.
    return TKyTrashResult::trFailed;
}

} // namespace vexa
