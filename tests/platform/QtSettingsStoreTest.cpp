#include <filesystem>
#include <fstream>
#include <memory>

#include <QFile>
#include <QLockFile>
#include <QString>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

// QSettings would read a FIFO until a writer came, and read and write a device as settings: anything but a regular
// file is refused by name and left as it is, and every value reads as its default.
TEST(QtSettingsStoreTest, AFileThatIsNoRegularFileIsRefusedAndLeftAlone)
{
    const std::string folder = MakeTestFolder();
    const std::string fifo = folder + "/fifo.conf";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string device = folder + "/device.conf";
    std::filesystem::create_symlink("/dev/null", device);
    const std::string folderFile = folder + "/folder.conf";
    std::filesystem::create_directory(folderFile);
    for (const std::string& name : {fifo, device, folderFile}) {
        SCOPED_TRACE(name);
        TKyQtSettingsStore store(QString::fromStdString(name));
        TKyRegistry registry(store);
        EXPECT_FALSE(registry.OpenKey(kKyRegistryKey, true));
        EXPECT_TRUE(store.ErrorText().contains(QString::fromStdString(name))) << store.ErrorText().toStdString();
        EXPECT_EQ(registry.ReadInteger(u"Version", 7), 7);
        registry.WriteInteger(u"Version", 51);
        EXPECT_FALSE(registry.CloseKey());
        EXPECT_FALSE(registry.DeleteKey(kKyRegistryKey));
        EXPECT_FALSE(store.ErrorText().isEmpty());
    }
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_TRUE(std::filesystem::is_symlink(device));
    EXPECT_TRUE(std::filesystem::is_directory(folderFile));

    // A link to a regular file is that file.
    const std::string real = folder + "/real.conf";
    std::ofstream(real) << "[5]\nVersion=51\n";
    const std::string link = folder + "/link.conf";
    std::filesystem::create_symlink(real, link);
    TKyQtSettingsStore store(QString::fromStdString(link));
    TKyRegistry registry(store);
    ASSERT_TRUE(registry.OpenKey(kKyRegistryKey, false));
    EXPECT_TRUE(store.ErrorText().isEmpty());
    EXPECT_EQ(registry.ReadInteger(u"Version", 7), 51);
    ASSERT_TRUE(registry.CloseKey());
}

// A save killed after making its lock file leaves it empty; the next save must not wait for it to grow old. A
// writer that still holds its lock (checked here through the lock a writer takes on that file) keeps it.
TEST(QtSettingsStoreTest, AStaleLockIsRemovedAndALivingWritersLockKept)
{
    const std::string folder = MakeTestFolder();
    const QString file = QString::fromStdString(folder + "/Vexa.conf");
    const std::string lock = folder + "/Vexa.conf.lock";

    EXPECT_FALSE(TKyQtSettingsStore::RemoveStaleLock(file)); // none there

    {
        // A writer between making its lock file and writing its id into it.
        const int held = ::open(lock.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_GE(held, 0);
        ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
        EXPECT_FALSE(TKyQtSettingsStore::RemoveStaleLock(file));
        EXPECT_TRUE(std::filesystem::exists(lock));
        ::close(held); // killed
        EXPECT_TRUE(TKyQtSettingsStore::RemoveStaleLock(file));
        EXPECT_FALSE(std::filesystem::exists(lock));
    }
    {
        QLockFile writer(QString::fromStdString(lock));
        ASSERT_TRUE(writer.tryLock());
        EXPECT_FALSE(TKyQtSettingsStore::RemoveStaleLock(file));
        EXPECT_TRUE(std::filesystem::exists(lock));
        ASSERT_TRUE(writer.getLockInfo(nullptr, nullptr, nullptr)) << "still the living writer's";
        writer.unlock();
    }

    std::ofstream(lock).flush(); // empty, as a killed save leaves it
    {
        TKyQtSettingsStore store(file);
        TKyRegistry registry(store);
        ASSERT_TRUE(registry.OpenKey(kKyRegistryKey, true));
        registry.WriteInteger(u"Version", 51);
        EXPECT_TRUE(registry.CloseKey());
    }
    EXPECT_FALSE(std::filesystem::exists(lock));
    const QString copy = file + QStringLiteral(".copy");
    ASSERT_TRUE(QFile::copy(file, copy));
    TKyQtSettingsStore store(copy);
    TKyRegistry registry(store);
    ASSERT_TRUE(registry.OpenKey(kKyRegistryKey, false));
    EXPECT_EQ(registry.ReadInteger(u"Version", 0), 51);
    ASSERT_TRUE(registry.CloseKey());
}

} // namespace
} // namespace vexa::testing
