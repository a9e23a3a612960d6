/*
 * Tests the cache of file type names by extension. It checks how often the name function is asked
 * and that extensions differing only in case share one entry. It also covers the fallback for
 * unknown extensions and that returned references stay valid as the cache grows. MimeTypeName is
 * checked against the desktop MIME database too, including missing files and paths that are not
 * UTF-8.
 */
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "controller/KyFileExtNameList.h"
#include "controller/KyMimeTypeName.h"
#include "support/KyUnicode.h"
#include "tests/TestHome.h"

namespace vexa::testing
{
namespace
{

// Type names by extension, counting the look-ups; an extension it does not know gets no name.
struct TFakeTypeNames {
    std::map<std::u16string, std::u16string> Names;
    // Every path asked, in order, so tests can prove which look-ups the cache spared; folders get
    // the folder name whatever their extension, and extension matching in Names is exact in case.
    std::vector<std::u16string> Asked; // paths, in order

    TKyTypeNameFunc Func()
    {
        return [this](std::u16string_view aPath, std::u16string_view aExt, bool aIsFolder) -> std::u16string {
            Asked.emplace_back(aPath);
            if (aIsFolder)
                return u"フォルダー";
            const auto name = Names.find(std::u16string(aExt));
            return name == Names.end() ? std::u16string() : name->second;
        };
    }
};

TEST(FileExtNameList, OneLookUpPerExtensionWhateverItsCase)
{
    TFakeTypeNames names;
    names.Names = {{u".TXT", u"テキスト"}, {u".txt", u"小文字のテキスト"}, {u".jpg", u"JPEG 画像"}};
    TKyFileExtNameList list(names.Func());
    // The constructor asks once, with the path /, to learn the folder name.
    ASSERT_EQ(names.Asked.size(), 1u); // the folder name, at once
    EXPECT_EQ(list.FolderName(), u"フォルダー");

    struct TCase {
        const char16_t* Path;
        const char16_t* Ext;
        bool Folder;
        const char16_t* Expected;
    };
    const TCase cases[] = {
        {u"/d/a.TXT", u".TXT", false, u"テキスト"}, // the first entry decides
        {u"/d/b.txt", u".txt", false, u"テキスト"},
        {u"/d/c.Txt", u".Txt", false, u"テキスト"},
        {u"/d/p.jpg", u".jpg", false, u"JPEG 画像"},
        {u"/d/q.JPG", u".JPG", false, u"JPEG 画像"},
        {u"/d/sub.txt", u".txt", true, u"フォルダー"},
        {u"/d/r.xyz", u".xyz", false, u"xyz ファイル"},
        {u"/d/README", u"", false, u" ファイル"},
        {u"/d/s.XYZ", u".XYZ", false, u"xyz ファイル"}, // the fallback is cached like a name
        {u"/d/Makefile", u"", false, u" ファイル"},
        {u"/d/t.tx", u".tx", false, u"tx ファイル"}, // a prefix of a known extension is another one
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(TextToUtf8(test.Path));
        EXPECT_EQ(list.GetExtName(test.Path, test.Ext, test.Folder), test.Expected);
    }
    // The fake has its own name for .txt, but it is never used: .TXT, asked first, fills the entry
    // for every case of txt. /d/sub.txt is absent because folders are not looked up, and s.XYZ and
    // Makefile reuse the fallbacks cached for .xyz and the empty extension.
    EXPECT_EQ(names.Asked,
              (std::vector<std::u16string>{u"/", u"/d/a.TXT", u"/d/p.jpg", u"/d/r.xyz", u"/d/README", u"/d/t.tx"}));
    // Five entries: txt, jpg, xyz, the empty extension and tx; the folder name is not counted.
    EXPECT_EQ(list.ExtCount(), 5);

    // Names handed out stay valid while the cache grows.
    const std::u16string& text = list.GetExtName(u"/d/b.txt", u".txt", false);
    // 1000 new extensions, .e0 to .e999, each a miss that adds an entry while text is held.
    for (int i = 0; i < 1000; ++i)
        list.GetExtName(u"/d/x", u".e" + Utf8ToText(std::to_string(i)), false);
    EXPECT_EQ(text, u"テキスト");
}

TEST(FileExtNameList, EntryGoneBeforeItsKindIsAskedKeepsTheFallback)
{
    TKyFileExtNameList list(MimeTypeName);
    const std::string folder = MakeTestFolder();
    // The file does not exist, so no type name is found and the fallback from the extension is
    // cached; the existing file of the same extension below still gets that fallback.
    EXPECT_EQ(list.GetExtName(Utf8ToText(folder + "/gone.txt"), u".txt", false), u"txt ファイル");
    const std::string present = folder + "/here.txt";
    const int fd = ::open(present.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(list.GetExtName(Utf8ToText(present), u".txt", false), u"txt ファイル");
}

// The desktop's MIME database, with its Japanese comments, on raw byte paths.
TEST(MimeTypeName, JapaneseNamesByExtensionOnRawPaths)
{
    const std::string folder = MakeTestFolder();
    const std::string plain = folder + "/memo.txt";
    const std::string raw = folder + "/\xff\xfe.txt"; // not UTF-8
    const std::string unknown = folder + "/data.qqzzy";
    for (const std::string& path : {plain, raw, unknown}) {
        const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    struct TCase {
        const char* Name;
        std::u16string Path;
        std::u16string Ext;
        bool Folder;
        std::u16string Expected;
    };
    // A missing file and an unknown extension both give an empty name, which is the case where the
    // list falls back.
    const TCase cases[] = {
        {"text file", Utf8ToText(plain), u".txt", false, u"平文テキストドキュメント"},
        {"upper-case extension", Utf8ToText(plain), u".TXT", false, u"平文テキストドキュメント"},
        {"non-UTF-8 name", DecodeFileName(raw), u".txt", false, u"平文テキストドキュメント"},
        {"unknown extension", Utf8ToText(unknown), u".qqzzy", false, u""},
        {"missing file", Utf8ToText(folder + "/none.txt"), u".txt", false, u""},
        {"folder", Utf8ToText(folder), u"", true, u"フォルダー"},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Name);
        EXPECT_EQ(MimeTypeName(test.Path, test.Ext, test.Folder), test.Expected);
    }
}

} // namespace
} // namespace vexa::testing
