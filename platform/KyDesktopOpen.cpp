/*
 * Opens paths with the desktop's default application through GIO, asks the file manager over D-Bus
 * to show items, and builds file URLs and drag or clipboard data. Each path passes through
 * AbsoluteBytes, which encodes it to bytes and anchors a relative one at the current folder,
 * before KyFileUri turns it into a file URI. KyShowItemsInFileManager sends one asynchronous
 * ShowItems call and falls back to OpenContainingFolders when there is no session bus or the call
 * fails; that fallback opens each distinct parent folder once through KyShellOpen.
 */
#include "platform/KyDesktopOpen.h"

#include <filesystem>
#include <set>

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QMimeData>
#include <QStringList>
#include <gio/gio.h>

#include "platform/KyFileUri.h"
#include "support/KyUnicode.h"

namespace vexa
{

namespace
{

namespace Texts
{
constexpr char16_t kNoPath[] = u"開く項目が指定されていません。";
constexpr char16_t kCannotOpen[] = u"「%1」を開けませんでした。";
constexpr char16_t kDetail[] = u"（%1）";
} // namespace Texts

constexpr char kFileManagerService[] = "org.freedesktop.FileManager1";
constexpr char kFileManagerPath[] = "/org/freedesktop/FileManager1";
constexpr char kFileManagerInterface[] = "org.freedesktop.FileManager1";
constexpr char kShowItems[] = "ShowItems";

QString ToQString(std::u16string_view aText)
{
    return QString::fromStdU16String(std::u16string(aText));
}

// URIs need an absolute path; a relative one is taken from the current folder, as the shell would.
std::string AbsoluteBytes(std::u16string_view aPath)
{
    std::string bytes = EncodeFileName(aPath);
    if (bytes.empty() || bytes.front() == '/')
        return bytes;
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    // When the current folder cannot be read, the relative bytes are returned unchanged.
    return error ? bytes : (current / bytes).string();
}

std::u16string ContainingFolder(std::u16string_view aPath)
{
    // Examples: "/a/b.txt" gives "/a", "/b" gives "/", "/a/b/" gives "/a", and "b.txt" gives ".".
    while (aPath.size() > 1 && aPath.back() == u'/')
        aPath.remove_suffix(1);
    const std::size_t slash = aPath.rfind(u'/');
    if (slash == std::u16string_view::npos)
        return u".";
    return std::u16string(slash == 0 ? aPath.substr(0, 1) : aPath.substr(0, slash));
}

void OpenContainingFolders(const std::vector<std::u16string>& aPaths)
{
    std::set<std::u16string> opened;
    for (const std::u16string& path : aPaths) {
        std::u16string folder = ContainingFolder(path);
        // The set drops repeats, so ten files in one folder open that folder once.
        if (!opened.insert(folder).second)
            continue;
        std::u16string ignored; // as when the file manager is asked: it reports failures on its own
        static_cast<void>(KyShellOpen(folder, ignored));
    }
}

} // namespace

bool KyShellOpen(std::u16string_view aPath, std::u16string& aError)
{
    aError.clear();
    const std::string bytes = AbsoluteBytes(aPath);
    if (bytes.empty()) {
        // A path whose encoding is empty is refused before GIO is called.
        aError = Texts::kNoPath;
        return false;
    }
    GError* error = nullptr;
    // No launch context is passed; on success the error stays unset and nothing needs freeing.
    if (g_app_info_launch_default_for_uri(KyFileUri(bytes).c_str(), nullptr, &error))
        return true;
    QString reason = QString::fromUtf16(Texts::kCannotOpen).arg(ToQString(aPath));
    if (error != nullptr && error->message != nullptr)
        reason += QString::fromUtf16(Texts::kDetail).arg(QString::fromUtf8(error->message));
    g_clear_error(&error);
    aError = reason.toStdU16String();
    return false;
}

void KyShowItemsInFileManager(const std::vector<std::u16string>& aPaths)
{
    if (aPaths.empty())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus the fallback runs at once instead of waiting for a reply that cannot
    // come.
    if (!bus.isConnected()) {
        OpenContainingFolders(aPaths);
        return;
    }
    QStringList uris;
    uris.reserve(static_cast<qsizetype>(aPaths.size()));
    for (const std::u16string& path : aPaths)
        uris << QString::fromStdString(KyFileUri(AbsoluteBytes(path)));
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kFileManagerService),
                                                       QString::fromLatin1(kFileManagerPath),
                                                       QString::fromLatin1(kFileManagerInterface),
                                                       QString::fromLatin1(kShowItems));
    // ShowItems takes the URI array and a startup-notification id string, here empty.
    call << uris << QString(); // no startup-notification id
    // Asynchronous: a file manager that is being started, or hangs, must not freeze the window.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    // The paths are captured by value because the caller's vector may be gone when the reply
    // arrives; the watcher is the connection's context and deletes itself after either outcome.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [aPaths](QDBusPendingCallWatcher* aWatcher) {
        if (aWatcher->isError())
            OpenContainingFolders(aPaths);
        aWatcher->deleteLater();
    });
}

QUrl KyFileUrl(std::u16string_view aPath)
{
    // StrictMode makes a malformed URI give an invalid QUrl instead of a guessed one.
    return QUrl::fromEncoded(QByteArray::fromStdString(KyFileUri(AbsoluteBytes(aPath))), QUrl::StrictMode);
}

QMimeData* KyNewFileMimeData(const std::vector<std::u16string>& aPaths, const QString& aText)
{
    QByteArray uriList; // every line ends in CR LF, as the format wants
    // The GNOME list is the action word "copy" followed by one URI per line, with no newline at
    // the end.
    QByteArray gnomeList = "copy";
    for (const std::u16string& path : aPaths) {
        const QByteArray uri = QByteArray::fromStdString(KyFileUri(AbsoluteBytes(path)));
        uriList += uri + "\r\n";
        gnomeList += '\n' + uri;
    }
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/uri-list"), uriList);
    data->setData(QStringLiteral("x-special/gnome-copied-files"), gnomeList);
    data->setText(aText);
    return data;
}

} // namespace vexa
