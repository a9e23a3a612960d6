#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <QColor>
#include <gtest/gtest.h>

#include "channel/KyVexaResource.h"
#include "support/KyUnicode.h"
#include "tests/opticor/OpticorTestSupport.h"

namespace vexa::testing
{
namespace
{

constexpr int kTolerance = 12;

// Paths longer than the request record's field reach the server whole: each gets the picture of its own file,
// never that of the file whose path is its first 258 units nor that of another long path with the same beginning.
class LongPathTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fSavedRuntime = std::getenv("XDG_RUNTIME_DIR");
        const std::string runtime = MakeTestFolder();
        ASSERT_FALSE(runtime.empty());
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        fFiles = MakeTestFolder();
        fRequester = std::make_unique<TRequester>();
    }
    void TearDown() override
    {
        fRequester.reset();
        ::setenv("XDG_RUNTIME_DIR", fSavedRuntime.c_str(), 1);
    }

    void StartServer()
    {
        ASSERT_GT(fRequester->StartOpticor(), 0);
        ASSERT_NE(fRequester->WaitForServer(), 0u);
    }

    // Writes the request, its long path behind the record, posts it and waits for the answer.
    TRequester::TAnswer Request(const std::string& aPath)
    {
        TKyCDRequest request;
        request.Width = 150;
        request.Height = 150;
        request.Data = 0x10A6;
        EXPECT_TRUE(KyWriteCDRequest(fRequester->Region(), request, DecodeFileName(aPath)));
        const std::size_t before = fRequester->Answers().size();
        if (!fRequester->Post(request) || !fRequester->RunUntil([&] {
                return fRequester->Answers().size() > before;
            }))
            return {};
        return fRequester->Answers().back();
    }

    std::string fSavedRuntime;
    std::string fFiles;
    std::unique_ptr<TRequester> fRequester;
};

TEST_F(LongPathTest, EachLongPathGetsThePictureOfItsOwnFile)
{
    // A folder whose path is 262 bytes long holds both long paths; the file at their first 258 bytes is green.
    const std::string common = fFiles + "/" + std::string(262 - fFiles.size() - 1, 'd');
    const std::string prefixFile = common.substr(0, 258);
    std::string deep = common;
    while (deep.size() < 4000 - 200 - 11)
        deep += "/" + std::string(199, 'e') + "\xFF"; // a byte that is no UTF-8
    deep += "/" + std::string(4000 - 11 - deep.size() - 1, 'f');
    const std::string shortFolder = common + "/" + std::string(300 - common.size() - 1 - 11, 'g');
    ASSERT_TRUE(std::filesystem::create_directories(deep));
    ASSERT_TRUE(std::filesystem::create_directories(shortFolder));
    const QColor green(30, 200, 40), red(220, 20, 30), blue(20, 40, 220);
    ASSERT_TRUE(WriteImage(prefixFile, 40, 40, green, "PNG"));

    const struct {
        std::string Path;
        QColor Colour;
    } cases[] = {
        {shortFolder + "/long-a.png", red},
        {deep + "/long-b.png", blue},
        {prefixFile, green}, // its own path is short: the record alone carries it
    };
    ASSERT_EQ(cases[0].Path.size(), 300u);
    ASSERT_EQ(cases[1].Path.size(), 4000u);
    ASSERT_TRUE(WriteImage(cases[0].Path, 40, 40, red, "PNG"));
    ASSERT_TRUE(WriteImage(cases[1].Path, 40, 40, blue, "PNG"));

    StartServer();
    for (int round = 0; round < 2; ++round) {
        for (const auto& test : cases) {
            SCOPED_TRACE(test.Path.size());
            const auto answer = Request(test.Path);
            ASSERT_TRUE(answer.Arrived && answer.PictureRead);
            EXPECT_TRUE(answer.Succeeded);
            ASSERT_EQ(answer.Picture.Width(), 150);
            EXPECT_TRUE(Near(answer.Picture.Pixel(75, 75), test.Colour, kTolerance));
        }
    }

    // A long path whose units at the region's end were changed names no file for sure: failure, with an empty picture.
    TKyCDRequest request;
    request.Width = 150;
    request.Height = 150;
    ASSERT_TRUE(KyWriteCDRequest(fRequester->Region(), request, DecodeFileName(cases[0].Path)));
    fRequester->Region().Memory()[Thumbnail_LongPathOffset + 2 * 270] = 'z';
    ASSERT_TRUE(fRequester->Post(request));
    ASSERT_TRUE(fRequester->RunUntil([&] {
        return fRequester->Answers().size() == 7;
    }));
    const auto& answer = fRequester->Answers().back();
    EXPECT_FALSE(answer.Succeeded);
    ASSERT_TRUE(answer.PictureRead);
    ASSERT_EQ(answer.Picture.Width(), 150);
    for (const std::uint32_t pixel : answer.Picture.Pixels())
        ASSERT_TRUE(IsEmpty(pixel));
}

} // namespace
} // namespace vexa::testing
