#include "platform/KyFileAssociation.h"

#include <string>

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "platform/KyDesktopIds.h"
#include "support/KyUnicode.h"

namespace vexa
{

namespace
{

namespace Texts
{
constexpr char16_t kNotInstalled[] = u"関連付けにはVexaのインストールが必要です（デスクトップエントリ「%1」が"
                                     u"見つかりません）。関連付けは変更していません。";
constexpr char16_t kAssociated[] = u"「.vexa」ファイルを「Vexa」と関連付けました。";
constexpr char16_t kNotAssociated[] = u"「.vexa」ファイルを「Vexa」と関連付けられませんでした。";
constexpr char16_t kRemoved[] = u"「.vexa」ファイルの関連付けを削除しました。";
constexpr char16_t kNotRemoved[] = u"「.vexa」ファイルの関連付けを削除できませんでした。";
constexpr char16_t kDetailOpen[] = u"（";
constexpr char16_t kDetailClose[] = u"）";
} // namespace Texts

std::u16string NotInstalledText()
{
    std::u16string text = Texts::kNotInstalled;
    const std::size_t mark = text.find(u"%1");
    return text.replace(mark, 2, Utf8ToText(kVexaDesktopEntry));
}

// aText, with GLib's reason when there is one; frees aError.
std::u16string WithReason(const char16_t* aText, GError*& aError)
{
    std::u16string text = aText;
    if (aError != nullptr && aError->message != nullptr)
        text += Texts::kDetailOpen + Utf8ToText(aError->message) + Texts::kDetailClose;
    g_clear_error(&aError);
    return text;
}

// Where GLib keeps the user's own choices of applications.
std::string UserMimeAppsList()
{
    return std::string(g_get_user_config_dir()) + "/mimeapps.list";
}

// The user's list still chooses an application for catalogue files.
bool UserListNamesCatalogue()
{
    GKeyFile* list = g_key_file_new();
    bool names = false;
    if (g_key_file_load_from_file(list, UserMimeAppsList().c_str(), G_KEY_FILE_NONE, nullptr)) {
        for (const char* group : {"Default Applications", "Added Associations"})
            names = names || g_key_file_has_key(list, group, kVexaCatalogueMimeType, nullptr);
    }
    g_key_file_free(list);
    return names;
}

GDesktopAppInfo* NewVexaAppInfo()
{
    return g_desktop_app_info_new(kVexaDesktopEntry);
}

} // namespace

bool KyVexaDesktopEntryInstalled()
{
    GDesktopAppInfo* info = NewVexaAppInfo();
    if (info == nullptr)
        return false;
    g_object_unref(info);
    return true;
}

TKyFileAssociationResult KyAssociateCatalogueFiles(std::u16string& aMessage)
{
    GDesktopAppInfo* info = NewVexaAppInfo();
    if (info == nullptr) {
        aMessage = NotInstalledText();
        return TKyFileAssociationResult::NotInstalled;
    }
    GError* error = nullptr;
    const bool done = g_app_info_set_as_default_for_type(G_APP_INFO(info), kVexaCatalogueMimeType, &error);
    g_object_unref(info);
    aMessage = done ? std::u16string(Texts::kAssociated) : WithReason(Texts::kNotAssociated, error);
    return done ? TKyFileAssociationResult::Done : TKyFileAssociationResult::Failed;
}

TKyFileAssociationResult KyRemoveCatalogueAssociation(std::u16string& aMessage)
{
    // Refused as the association is: a copy run from its build folder has no business with the desktop's choices.
    if (!KyVexaDesktopEntryInstalled()) {
        aMessage = NotInstalledText();
        return TKyFileAssociationResult::NotInstalled;
    }
    g_app_info_reset_type_associations(kVexaCatalogueMimeType);
    // GLib does not report a failed write here: the user's list is read back to tell.
    if (UserListNamesCatalogue()) {
        aMessage = Texts::kNotRemoved + std::u16string(Texts::kDetailOpen) + Utf8ToText(UserMimeAppsList())
            + Texts::kDetailClose;
        return TKyFileAssociationResult::Failed;
    }
    aMessage = Texts::kRemoved;
    return TKyFileAssociationResult::Done;
}

} // namespace vexa
