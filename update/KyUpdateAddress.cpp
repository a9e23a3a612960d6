#include "update/KyUpdateAddress.h"

#include <QHostAddress>

#include "platform/KyQtSettingsStore.h"
#include "support/KyRegistry.h"

namespace vexa
{

namespace
{

constexpr std::u16string_view kUpdateUrlName = u"UpdateURL";

bool IsHttps(const QUrl& aUrl)
{
    return aUrl.scheme() == QStringLiteral("https");
}

} // namespace

QString ReadUpdateUrl()
{
    TKyQtSettingsStore store;
    TKyRegistry registry(store);
    std::u16string url(kKyDefaultUpdateUrl);
    if (registry.OpenKey(kKyRegistryKey, false)) {
        url = registry.ReadString(kUpdateUrlName, kKyDefaultUpdateUrl);
        static_cast<void>(registry.CloseKey());
    }
    return QString::fromStdU16String(url);
}

bool IsLoopbackHost(const QString& aHost)
{
    if (aHost.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress address;
    return address.setAddress(aHost) && address.isLoopback();
}

bool IsAllowedUpdateAddress(const QUrl& aUrl)
{
    if (!aUrl.isValid() || aUrl.host().isEmpty())
        return false;
    return IsHttps(aUrl) || (aUrl.scheme() == QStringLiteral("http") && IsLoopbackHost(aUrl.host()));
}

bool IsAllowedRedirect(const QUrl& aFrom, const QUrl& aTo)
{
    // From HTTPS only to HTTPS; from a local server (plain HTTP) only to the same machine.
    return IsAllowedUpdateAddress(aTo) && (IsHttps(aFrom) ? IsHttps(aTo) : IsLoopbackHost(aTo.host()));
}

bool IsUpdatePackageAddress(std::u16string_view aZipUrl)
{
    const QString text = QString::fromStdU16String(std::u16string(aZipUrl));
    const QUrl url(text, QUrl::StrictMode);
    // The scheme as written: QUrl would accept blanks around it that the updater then gets too.
    return text.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive) && url.isValid() && IsHttps(url)
        && !url.host().isEmpty();
}

} // namespace vexa
