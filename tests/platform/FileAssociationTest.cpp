/*
 * Checks associating the catalogue file type with the program's desktop entry, and removing that
 * association, against the mimeapps.list in the test run's home. Each test starts from a list that
 * already names another application for another type, so the tests can show that only the
 * catalogue type's lines change. The first test runs only while GIO finds no such entry, and
 * expects both calls to report NotInstalled and leave the file byte for byte. The second writes an
 * entry into the user's applications folder, waits for GIO to notice it, and checks the list's
 * groups after each call.
 */
#include <filesystem>
#include <fstream>
#include <string>

#include <QTest>
#include <glib.h>
#include <gtest/gtest.h>

#include "platform/KyDesktopIds.h"
#include "platform/KyFileAssociation.h"
#include "support/KyUnicode.h"
#include "tests/TestHome.h"

namespace vexa::testing
{
namespace
{

namespace fs = std::filesystem;

constexpr int kWaitMs = 15000; // GIO notices a new application folder by polling for it
constexpr char kOtherType[] = "text/x-vexa-other";
constexpr char kOtherApp[] = "other.desktop";

std::string UserList()
{
    return TestHome() + "/.config/mimeapps.list";
}

std::string ReadFile(const std::string& aPath)
{
    std::ifstream file(aPath, std::ios::binary);
    // Reads the whole file as raw bytes so the first test can compare the list exactly; a missing
    // file reads as empty.
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The user's list's value of aType in aGroup; empty when there is none.
std::string ListValue(const char* aGroup, const char* aType)
{
    GKeyFile* list = g_key_file_new();
    std::string value;
    // A list that cannot be loaded and a missing key both give the empty string, which the removal
    // checks rely on.
    if (g_key_file_load_from_file(list, UserList().c_str(), G_KEY_FILE_NONE, nullptr)) {
        if (gchar* text = g_key_file_get_string(list, aGroup, aType, nullptr)) {
            value = text;
            g_free(text);
        }
    }
    g_key_file_free(list);
    return value;
}

// The run's own home is the user's: its configuration folder holds the list the association changes, its data
// folder the desktop entry of an installed Vexa (written by the second test only).
class FileAssociationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::ofstream(UserList()) << "[Default Applications]\n" << kOtherType << "=" << kOtherApp << "\n";
    }
};

TEST_F(FileAssociationTest, WithoutTheDesktopEntryNothingChanges)
{
    if (KyVexaDesktopEntryInstalled())
        GTEST_SKIP() << "Vexa's desktop entry is installed on this machine";
    const std::string before = ReadFile(UserList());
    const std::u16string entry = Utf8ToText(kVexaDesktopEntry);
    std::u16string message;
    EXPECT_EQ(KyAssociateCatalogueFiles(message), TKyFileAssociationResult::NotInstalled);
    // The message must name the missing entry inside corner brackets.
    EXPECT_NE(message.find(u"「" + entry + u"」"), std::u16string::npos) << TextToUtf8(message);
    message.clear();
    EXPECT_EQ(KyRemoveCatalogueAssociation(message), TKyFileAssociationResult::NotInstalled);
    EXPECT_NE(message.find(u"インストール"), std::u16string::npos) << TextToUtf8(message);
    EXPECT_EQ(ReadFile(UserList()), before);
}

TEST_F(FileAssociationTest, AssociationIsTheUsersDefaultUntilRemoved)
{
    const std::string applications = TestHome() + "/.local/share/applications";
    fs::create_directories(applications);
    std::ofstream(applications + "/" + kVexaDesktopEntry)
        << "[Desktop Entry]\nType=Application\nName=Vexa\nExec=true %f\nMimeType=" << kVexaCatalogueMimeType << ";\n";
    // qWaitFor keeps processing events and polls until the entry is seen or kWaitMs runs out;
    // where GIO never sees the folder, the test is skipped rather than failed.
    if (!QTest::qWaitFor(KyVexaDesktopEntryInstalled, kWaitMs))
        GTEST_SKIP() << "GIO does not see the test's desktop entry";

    std::u16string message;
    ASSERT_EQ(KyAssociateCatalogueFiles(message), TKyFileAssociationResult::Done) << TextToUtf8(message);
    EXPECT_EQ(message, u"「.vexa」ファイルを「Vexa」と関連付けました。");
    EXPECT_EQ(ListValue("Default Applications", kVexaCatalogueMimeType), kVexaDesktopEntry);
    EXPECT_EQ(ListValue("Default Applications", kOtherType), kOtherApp);

    // message is not cleared before this call, so the exact comparison below also shows the call
    // replaces the text rather than appending to it.
    ASSERT_EQ(KyRemoveCatalogueAssociation(message), TKyFileAssociationResult::Done) << TextToUtf8(message);
    EXPECT_EQ(message, u"「.vexa」ファイルの関連付けを削除しました。");
    EXPECT_EQ(ListValue("Default Applications", kVexaCatalogueMimeType), "");
    EXPECT_EQ(ListValue("Added Associations", kVexaCatalogueMimeType), "");
    EXPECT_EQ(ListValue("Default Applications", kOtherType), kOtherApp);

    // Removed so the entry does not stay in the shared home for tests run after this one.
    fs::remove(applications + "/" + kVexaDesktopEntry);
}

} // namespace
} // namespace vexa::testing
