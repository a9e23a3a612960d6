/*
 * Finds a theme icon for a path, a bare extension or a generic folder and paints it, centred and
 * scaled, into a picture the caller has sized. Each public function first runs KyEnsureIconTheme
 * so that Qt's theme search paths and theme name are set, then picks an icon: PathIcon stats the
 * item and, for a regular file, reads up to 16 KiB of its content to find the MIME type, and
 * MimeIcon and ThemeIcon walk a list of icon names until the theme has one. DrawIcon turns the
 * picture into a QImage, paints on it and turns it back. The theme settings live in QIcon for the
 * whole process, so the first call changes them for every later one.
 */
#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>
#include <QPainter>
#include <QStandardPaths>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/KestrinShell.h"
#include "platform/KyQtPicture.h"
#include "support/KyUnicode.h"

namespace vexa
{

namespace
{

constexpr int kSmallIconSize = 16;
constexpr int kLargeIconSize = 32;
constexpr qint64 kSniffBytes = 16 * 1024; // enough for the content rules of the MIME database
constexpr char kFallbackTheme[] = "hicolor"; // the base theme every other theme inherits
constexpr char kDefaultTheme[] = "Adwaita";

QStringList XdgIconFolders()
{
    // Order matters: the user's own folder first, then each XDG data folder, then the pixmaps
    // folder; KyEnsureIconTheme appends the missing ones in this order.
    QStringList folders{QDir::homePath() + QStringLiteral("/.icons")};
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        folders << data + QStringLiteral("/icons");
    folders << QStringLiteral("/usr/share/pixmaps");
    return folders;
}

bool ThemeInstalled(const QStringList& aFolders, const QString& aTheme)
{
    return std::any_of(aFolders.begin(), aFolders.end(), [&](const QString& aFolder) {
        // A theme counts as installed when any of the folders holds <theme>/index.theme.
        return QFileInfo::exists(aFolder + u'/' + aTheme + QStringLiteral("/index.theme"));
    });
}

QIcon ThemeIcon(std::initializer_list<QString> aNames)
{
    // The first name that yields a non-null icon wins; empty names, as from a MIME type without an
    // icon name, are skipped.
    for (const QString& name : aNames) {
        if (name.isEmpty())
            continue;
        QIcon icon = QIcon::fromTheme(name);
        if (!icon.isNull())
            return icon;
    }
    return {};
}

QIcon MimeIcon(const QMimeType& aMime, bool aExecutable)
{
    // A file with an execute bit whose content matched no known type gets the executable icon
    // instead of the generic one.
    if (aExecutable && aMime.isDefault())
        return ThemeIcon({QStringLiteral("application-x-executable"), QStringLiteral("application-x-generic")});
    return ThemeIcon({aMime.iconName(), aMime.genericIconName(), QStringLiteral("application-x-generic")});
}

QIcon FolderIcon()
{
    return ThemeIcon({QStringLiteral("folder"), QStringLiteral("inode-directory")});
}

QString LastName(std::u16string_view aPath)
{
    // Trailing slashes are stripped but a lone "/" is kept. Examples: "/a/b//" gives "b", "/"
    // stays "/", "c.txt" stays "c.txt".
    while (aPath.size() > 1 && aPath.back() == u'/')
        aPath.remove_suffix(1);
    const std::size_t slash = aPath.rfind(u'/');
    if (slash != std::u16string_view::npos)
        aPath.remove_prefix(slash + 1);
    return QString::fromStdU16String(std::u16string(aPath));
}

// The icon of the item at aPath; the path is used as bytes so that any file name works.
QIcon PathIcon(std::u16string_view aPath)
{
    QMimeDatabase database;
    const QString name = LastName(aPath);
    const std::string bytes = EncodeFileName(aPath);
    struct stat status {
    };
    // A missing item or a path with an empty encoding is typed by its name's extension only.
    if (bytes.empty() || ::stat(bytes.c_str(), &status) != 0)
        return MimeIcon(database.mimeTypeForFile(name, QMimeDatabase::MatchExtension), false);
    if (S_ISDIR(status.st_mode))
        return FolderIcon();
    // Only regular files are opened; devices, pipes and sockets are typed by name.
    if (!S_ISREG(status.st_mode))
        return MimeIcon(database.mimeTypeForFile(name, QMimeDatabase::MatchExtension), false);
    QByteArray head;
    // If opening fails, head stays empty and the type is decided from the name with no data;
    // O_CLOEXEC keeps the descriptor out of child processes.
    const int descriptor = ::open(bytes.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (descriptor >= 0) {
        head.resize(kSniffBytes);
        const ssize_t count = ::read(descriptor, head.data(), static_cast<std::size_t>(head.size()));
        // A read error (-1) or an empty file leaves head empty; a short read trims it to what was
        // read.
        head.resize(count > 0 ? count : 0);
        ::close(descriptor);
    }
    // Any one of the owner, group or others execute bits marks the file executable.
    const bool executable = (status.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
    return MimeIcon(database.mimeTypeForFileNameAndData(name, head), executable);
}

void DrawIcon(const QIcon& aIcon, TKyPicture& aBmp)
{
    const int width = aBmp.Width();
    const int height = aBmp.Height();
    // Example: a 48x20 picture gives side 20 and the 32-pixel icon (neither side is at most 16),
    // drawn at (14, 0); a 16x40 picture gives side 16 and the 16-pixel icon, drawn at (0, 12).
    const int side = std::min({width, height, kLargeIconSize});
    if (aIcon.isNull() || side <= 0)
        return;
    const int iconSize = (width <= kSmallIconSize || height <= kSmallIconSize) ? kSmallIconSize : kLargeIconSize;
    const QPixmap pixmap = aIcon.pixmap(QSize(iconSize, iconSize));
    if (pixmap.isNull())
        return;
    QImage image = KyPictureToQImage(aBmp);
    {
        // The painter lives in its own block so it has finished with the image before the image is
        // copied back.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(QRect((width - side) / 2, (height - side) / 2, side, side), pixmap);
    }
    // The image began as a copy of aBmp, so pixels outside the drawn square keep their old values.
    aBmp = KyPictureFromQImage(image);
}

} // namespace

void KyEnsureIconTheme()
{
    const QStringList folders = XdgIconFolders();
    QStringList searchPaths = QIcon::themeSearchPaths();
    bool changed = false;
    // Only folders not yet searched are appended, and the search paths are set only when something
    // changed, so later calls change nothing.
    for (const QString& folder : folders) {
        if (!searchPaths.contains(folder)) {
            searchPaths << folder;
            changed = true;
        }
    }
    if (changed)
        QIcon::setThemeSearchPaths(searchPaths);
    if (QIcon::fallbackThemeName().isEmpty())
        QIcon::setFallbackThemeName(QString::fromLatin1(kFallbackTheme));
    const QString theme = QIcon::themeName();
    // Adwaita replaces an empty or "hicolor" theme only when it is installed; otherwise an empty
    // name becomes "hicolor", and any other named theme is kept.
    if ((theme.isEmpty() || theme == QLatin1String(kFallbackTheme))
        && ThemeInstalled(folders, QString::fromLatin1(kDefaultTheme)))
        QIcon::setThemeName(QString::fromLatin1(kDefaultTheme));
    else if (theme.isEmpty())
        QIcon::setThemeName(QString::fromLatin1(kFallbackTheme));
}

bool GetShellIconFromPath(std::u16string_view aPath, TKyPicture& aBmp)
{
    KyEnsureIconTheme();
    DrawIcon(PathIcon(aPath), aBmp);
    return true;
}

bool GetShellIconFromExt(std::u16string_view aExt, TKyPicture& aBmp)
{
    KyEnsureIconTheme();
    QMimeDatabase database;
    // The database takes a bare ".txt" for a hidden file without extension.
    QString name = LastName(aExt);
    // Example: ".txt" becomes "x.txt" and matches the txt extension; "txt" without a dot is left
    // alone and has no extension.
    if (name.startsWith(u'.'))
        name.prepend(u'x');
    // Matching by extension only, so the disk is not touched.
    DrawIcon(MimeIcon(database.mimeTypeForFile(name, QMimeDatabase::MatchExtension), false), aBmp);
    return true;
}

bool GetShellIconDefaultFolder(TKyPicture& aBmp)
{
    KyEnsureIconTheme();
    DrawIcon(FolderIcon(), aBmp);
    return true;
}

} // namespace vexa
