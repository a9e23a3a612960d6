#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <QString>
#include <QUrl>

class QMimeData;

namespace vexa
{

// The desktop services the result list uses on the user's files: opening, showing in the file manager, and the
// file lists that drags and the clipboard carry. Every path is used as the bytes it stands for, so that names that
// are not UTF-8 work. Main thread only; the file-manager call needs a running Qt event loop.

// Starts the desktop's default application for the file or folder. False, with a Japanese reason naming the path in
// aError, when nothing could be started.
[[nodiscard]] bool KyShellOpen(std::u16string_view aPath, std::u16string& aError);

// Asks the file manager to show all the items, selected, in one call; when no file manager answers (no session
// bus, no such service, an error), opens each distinct containing folder instead.
void KyShowItemsInFileManager(const std::vector<std::u16string>& aPaths);

// The percent-encoded file URL of the path's bytes.
QUrl KyFileUrl(std::u16string_view aPath);

// A new file list for a drag or the clipboard, owned by the caller: the URI list that programs take files from,
// the same list in the form GNOME's and KDE's file managers paste, and aText as plain text.
QMimeData* KyNewFileMimeData(const std::vector<std::u16string>& aPaths, const QString& aText);

} // namespace vexa
