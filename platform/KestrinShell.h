#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/KyPicture.h"

class QWidget;

namespace vexa
{

// The desktop's side of the shell helpers. Main thread only; the icon and dialog functions need a
// QGuiApplication (the dialogs a QApplication).

// The path of the special folder with the given CSIDL number, through the XDG user folders; empty for a number
// without a Linux counterpart or a folder that does not exist.
std::u16string GetSpecialFolderPath(std::int32_t aIndex);

// Asks the user for a folder, starting at aRootFolder (empty: the home folder). True with the folder in
// aDirectory when the user confirms; aDirectory is emptied first.
[[nodiscard]] bool KySelectDirectory(std::u16string_view aRootFolder, std::u16string& aDirectory);

// The label of the file system that holds aFolder; empty when it has none or aFolder cannot be queried.
std::u16string GetVolumeName(std::u16string_view aFolder);

enum class TKyTrashResult : std::int32_t { trMoved, trCancelled, trFailed };

struct TKyTrashFailure {
    std::u16string Path;
    std::u16string Reason; // the system's message
};

// Moves each path (files or folders) to the freedesktop trash of its file system, so that the desktop can put it
// back. Never deletes anything for good. True when every path was moved; the others are listed in aFailures.
[[nodiscard]] bool KyMoveToTrash(const std::vector<std::u16string>& aFileList, std::vector<TKyTrashFailure>& aFailures);

// Moves the whole list to the trash in one operation, after asking the user when aDlg is true; paths that could
// not be moved are shown in a message box owned by aHandle (which may be null). Nothing happens for an empty list.
TKyTrashResult SendToRecycleBin(QWidget* aHandle, const std::vector<std::u16string>& aFileList, bool aDlg);

// Draw the desktop's icon centred into aBmp, which the caller has made at the wanted size: the 16-pixel icon when
// a side is at most 16, else the 32-pixel one, stretched to a square of the shorter side (at most 32). Pixels
// around it stay. Always true, also when no icon was found.
bool GetShellIconFromPath(std::u16string_view aPath, TKyPicture& aBmp); // the item itself, by type and content
bool GetShellIconFromExt(std::u16string_view aExt, TKyPicture& aBmp); // by name only (".txt"), no disk access
bool GetShellIconDefaultFolder(TKyPicture& aBmp);

// Makes theme icons reachable when the desktop named no icon theme (or only the bare "hicolor"), as under the
// offscreen platform or a window manager without a desktop: the XDG icon folders are searched and Adwaita is used
// when it is installed. Called by the icon functions; harmless to call again.
void KyEnsureIconTheme();

// The string aKeyStr ("FileVersion", "ProductVersion") of the version block built into the program file
// aFileName; empty for a file without one, a missing key or a file that cannot be read.
std::u16string GetVerInfo(std::u16string_view aFileName, std::u16string_view aKeyStr);

} // namespace vexa
