#pragma once
// Where the version file is asked for and which addresses the check and the updater accept. The file and every
// redirect on the way travel over HTTPS; plain HTTP stays on the machine (a local server).

#include <string_view>

#include <QString>
#include <QUrl>

namespace vexa
{

inline constexpr std::u16string_view kKyDefaultUpdateUrl = u"https://vexa.kestrin.jp/vexa/version64.txt";

// The setting "UpdateURL" of the program's settings, else kKyDefaultUpdateUrl.
QString ReadUpdateUrl();

// 127.0.0.0/8, ::1 or "localhost".
bool IsLoopbackHost(const QString& aHost);
// An https address, or an http one on the loopback.
bool IsAllowedUpdateAddress(const QUrl& aUrl);
// A redirect that is no less safe than where it comes from: an allowed address; from https only to https, from a
// plain http address on the loopback only to the loopback.
bool IsAllowedRedirect(const QUrl& aFrom, const QUrl& aTo);
// A package address from a reply that the updater may be given: https only.
bool IsUpdatePackageAddress(std::u16string_view aZipUrl);

} // namespace vexa
