// Which addresses the check asks, which redirects it takes, and where the address comes from.
#include <QFile>
#include <QSettings>
#include <QUrl>
#include <gtest/gtest.h>

#include "platform/KyQtSettingsStore.h"
#include "update/KyUpdateAddress.h"

namespace vexa::testing
{

TEST(UpdateAddress, HttpsAnywhereHttpOnlyOnTheLoopback)
{
    struct Case {
        const char* Url;
        bool Allowed;
    };
    const Case cases[] = {
        {"https://vexa.kestrin.jp/vexa/version64.txt", true},
        {"https://127.0.0.1/v", true},
        {"http://127.0.0.1:8080/v", true},
        {"http://127.3.4.5/v", true},
        {"http://[::1]:8080/v", true},
        {"http://localhost/v", true},
        {"http://LocalHost/v", true},
        {"http://vexa.kestrin.jp/vexa/version64.txt", false},
        {"http://128.0.0.1/v", false},
        {"http://localhost.example.org/v", false},
        {"http://[::2]/v", false},
        {"ftp://127.0.0.1/v", false},
        {"file:///etc/passwd", false},
        {"https:///v", false},
        {"", false},
    };
    for (const Case& c : cases) {
        // The trace names the address of any case that fails.
        SCOPED_TRACE(c.Url);
        EXPECT_EQ(IsAllowedUpdateAddress(QUrl(QString::fromLatin1(c.Url), QUrl::StrictMode)), c.Allowed);
    }
}

// An https origin may only go on to https, and not even to the loopback over http. A loopback http
// origin may go to the loopback over http or https, but never to another host or to another
// scheme.
TEST(UpdateAddress, ARedirectIsNeverLessSafeThanWhereItComesFrom)
{
    struct Case {
        const char* From;
        const char* To;
        bool Allowed;
    };
    const Case cases[] = {
        {"https://a.example/v", "https://b.example/v", true},
        {"https://a.example/v", "http://a.example/v", false},
        {"https://a.example/v", "http://127.0.0.1/v", false},
        {"http://127.0.0.1/v", "http://localhost/w", true},
        {"http://127.0.0.1/v", "https://localhost/w", true},
        {"http://127.0.0.1/v", "https://b.example/v", false},
        {"http://127.0.0.1/v", "http://b.example/v", false},
        {"http://127.0.0.1/v", "file:///etc/passwd", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.From) + " -> " + c.To);
        EXPECT_EQ(IsAllowedRedirect(QUrl(QString::fromLatin1(c.From)), QUrl(QString::fromLatin1(c.To))), c.Allowed);
    }
}

// The settings file is removed first so the built-in address is the one read, and removed again at
// the end so later tests find no setting.
TEST(UpdateAddress, TheSettingNamesTheAddressElseTheMakersServer)
{
    const QString file = TKyQtSettingsStore::DefaultFileName();
    QFile::remove(file);
    EXPECT_EQ(ReadUpdateUrl(), QStringLiteral("https://vexa.kestrin.jp/vexa/version64.txt"));
    {
        // The inner scope ends the QSettings object, which writes the value to the file before
        // ReadUpdateUrl reads it.
        QSettings settings(file, QSettings::IniFormat);
        settings.setValue(QStringLiteral("5/UpdateURL"), QStringLiteral("http://127.0.0.1:1/v"));
    }
    EXPECT_EQ(ReadUpdateUrl(), QStringLiteral("http://127.0.0.1:1/v"));
    QFile::remove(file);
}

} // namespace vexa::testing
