#include <filesystem>
#include <fstream>
#include <memory>

#include <QFile>
#include <QString>
#include <gtest/gtest.h>

#include "platform/KyQtSettingsStore.h"
#include "tests/TestHome.h"
#include "tests/support/RegistryCases.h"

namespace vexa::testing
{
namespace
{

// A settings file in a fresh config folder. Reopening reads a copy under a new name, because QSettings answers
// from its in-process cache for a file it has seen and so would not show what reached the disk.
class TQtStoreFixture final : public TStoreFixture
{
public:
    TQtStoreFixture()
        : fFolder(QString::fromStdString(MakeTestFolder()))
    {
        fStore = std::make_unique<TKyQtSettingsStore>(NextFileName());
    }

    TKySettingsStore& Store() override { return *fStore; }

    void Reopen() override
    {
        const QString copy = NextFileName();
        if (QFile::exists(fStore->FileName())) {
            EXPECT_TRUE(QFile::copy(fStore->FileName(), copy));
        }
        fStore = std::make_unique<TKyQtSettingsStore>(copy);
    }

    // A folder where the file should be: neither root nor anyone else can read or replace it as a file.
    void Break() override
    {
        std::filesystem::remove(fStore->FileName().toStdString());
        std::filesystem::create_directories(fStore->FileName().toStdString());
    }

private:
    QString NextFileName()
    {
        return fFolder + QStringLiteral("/Vexa") + QString::number(++fCount) + QStringLiteral(".conf");
    }

    QString fFolder;
    int fCount = 0;
    std::unique_ptr<TKyQtSettingsStore> fStore;
};

std::unique_ptr<TStoreFixture> MakeQtStore()
{
    return std::make_unique<TQtStoreFixture>();
}

TEST(QtSettingsStoreTest, ReadingRulesOnTheSettingsFile)
{
    RunRegistryCases(MakeQtStore);
}

TEST(QtSettingsStoreTest, KeysAndFailuresOnTheSettingsFile)
{
    RunKeyCases(MakeQtStore);
}

TEST(QtSettingsStoreTest, UserFileIsKestrinVexaConfWithGroup5)
{
    const QString expected = QString::fromStdString(TestHome()) + QStringLiteral("/.config/Kestrin/Vexa.conf");
    EXPECT_EQ(TKyQtSettingsStore::DefaultFileName(), expected);
    TKyQtSettingsStore store;
    TKyRegistry registry(store);
    ASSERT_TRUE(registry.OpenKey(kKyRegistryKey, true));
    registry.WriteInteger(u"Version", 51);
    ASSERT_TRUE(registry.CloseKey());
    std::ifstream file(expected.toStdString());
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "[5]\nVersion=51\n");
}

TEST(QtSettingsStoreTest, KeysOutsideTheProgramsFileAreRefused)
{
    TKyQtSettingsStore store(QString::fromStdString(MakeTestFolder()) + QStringLiteral("/Vexa.conf"));
    TKyRegistry registry(store);
    EXPECT_FALSE(registry.OpenKey(u"Software\\Other\\5", true));
    EXPECT_FALSE(registry.OpenKey(u"Software\\Kestrin\\VexaX", true));
    EXPECT_FALSE(registry.DeleteKey(u"Software"));
    EXPECT_TRUE(registry.OpenKey(u"\\Software\\Kestrin\\Vexa\\5\\", true));
    ASSERT_TRUE(registry.CloseKey());
}

TEST(QtSettingsStoreTest, DamagedFileGivesDefaultsAndTakesNewValues)
{
    const std::string damaged[] = {
        std::string("\x00\xff\xfe[5\n=\n@@@\n\x01\x02", 14),
        "[5]\nVersion=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x10QGarbage\\xff\\xff)\nListViewColumn=@ByteArray(\\x\n",
        "[5]\nVersion=\"unterminated\nName=@Invalid(\n[5\n",
        std::string(4096, '['),
    };
    for (const std::string& contents : damaged) {
        SCOPED_TRACE(contents.substr(0, 20));
        const std::string fileName = MakeTestFolder() + "/Vexa.conf";
        std::ofstream(fileName, std::ios::binary) << contents;
        TKyQtSettingsStore store(QString::fromStdString(fileName));
        TKyRegistry registry(store);
        ASSERT_TRUE(registry.OpenKey(kKyRegistryKey, true));
        {
            EXPECT_EQ(registry.ReadInteger(u"Version", 51), 51);
            std::vector<std::uint8_t> stream;
            EXPECT_FALSE(registry.ReadStream(u"ListViewColumn", stream));
            registry.WriteInteger(u"Width", 640);
            EXPECT_TRUE(registry.CloseKey());
        }
        const std::string copy = fileName + ".copy";
        std::filesystem::copy_file(fileName, copy);
        TKyQtSettingsStore reopened(QString::fromStdString(copy));
        TKyRegistry again(reopened);
        ASSERT_TRUE(again.OpenKey(kKyRegistryKey, true));
        EXPECT_EQ(again.ReadInteger(u"Width", 0), 640);
        ASSERT_TRUE(again.CloseKey());
    }
}

} // namespace
} // namespace vexa::testing
