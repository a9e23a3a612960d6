/*
 * Tests moving files to the trash of the test home, and the dialogs around it. SetUp makes a fresh
 * folder and deletes the trash, so every test starts with no trash and TrashedPaths sees only what
 * that test moved. Dialog tests arm a zero-delay timer before calling SendToRecycleBin. The timer
 * fires inside the message box's own event loop, reads the box's text and presses a button. The
 * test then checks the call's result and which files remain on disk.
 */
#include <filesystem>
#include <fstream>
#include <string>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include "platform/KestrinShell.h"
#include "support/KyUnicode.h"
#include "tests/TestHome.h"

namespace vexa::testing
{
namespace
{

namespace fs = std::filesystem;

// The trash of the test home, laid out as freedesktop desktops keep it (files/ and info/).
class TrashTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fFolder = MakeTestFolder();
        // remove_all on a missing folder removes nothing and does not fail.
        fs::remove_all(TrashFolder());
    }

    static std::string TrashFolder() { return TestHome() + "/.local/share/Trash"; }

    std::string MakeFile(const std::string& aName)
    {
        const std::string path = fFolder + "/" + aName;
        // Each file holds its own name, so no file is empty.
        std::ofstream(path) << aName;
        return path;
    }

    // The original path each trashed item records, as bytes.
    static std::vector<std::string> TrashedPaths()
    {
        std::vector<std::string> paths;
        if (!fs::exists(TrashFolder() + "/info"))
            return paths;
        for (const fs::directory_entry& entry : fs::directory_iterator(TrashFolder() + "/info")) {
            std::ifstream info(entry.path());
            std::string line;
            while (std::getline(info, line)) {
                // Path= values are percent-encoded in the info file. Decoding yields raw bytes, so
                // the non-UTF-8 name compares equal to the byte path it came from.
                if (line.starts_with("Path="))
                    paths.push_back(
                        QByteArray::fromPercentEncoding(QByteArray::fromStdString(line.substr(5))).toStdString());
            }
            // Every info file names an item in files/.
            EXPECT_TRUE(fs::exists(TrashFolder() + "/files/" + entry.path().stem().string()));
        }
        // Sorted because directory iteration order is unspecified; the tests sort their expected
        // lists the same way.
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    std::string fFolder;
};

TEST_F(TrashTest, TwoFilesGoToTheTrashWithTheirOriginalPaths)
{
    const std::string plain = MakeFile("a.txt");
    const std::string undecodable = MakeFile("caf\xe9 b.txt");
    const std::vector<std::u16string> list = {DecodeFileName(plain), DecodeFileName(undecodable)};
    // With false as the last argument no question is asked, so no timer is needed.
    EXPECT_EQ(SendToRecycleBin(nullptr, list, false), TKyTrashResult::trMoved);
    EXPECT_FALSE(fs::exists(plain));
    EXPECT_FALSE(fs::exists(undecodable));
    std::vector<std::string> expected = {plain, undecodable};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(TrashedPaths(), expected);
}

TEST_F(TrashTest, AFolderGoesWhole)
{
    const std::string folder = fFolder + "/sub";
    fs::create_directories(folder + "/inner");
    std::ofstream(folder + "/inner/x") << "x";
    EXPECT_EQ(SendToRecycleBin(nullptr, {DecodeFileName(folder)}, false), TKyTrashResult::trMoved);
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(TrashedPaths(), std::vector<std::string>{folder});
    // The folder's contents keep their layout under its own name in files/.
    EXPECT_TRUE(fs::exists(TrashFolder() + "/files/sub/inner/x"));
}

TEST_F(TrashTest, AQuestionForManyNamesTheFirstTenAndCountsTheRest)
{
    std::vector<std::u16string> list;
    for (int i = 0; i < 12; ++i)
        list.push_back(DecodeFileName(MakeFile("many" + std::to_string(i))));
    QString question;
    // Answers No, so nothing moves and only the question text is checked.
    QTimer::singleShot(0, [&]() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        question = box->text();
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(SendToRecycleBin(nullptr, list, true), TKyTrashResult::trCancelled);
    const QStringList lines = question.split(u'\n');
    // Thirteen lines: the question, a blank line, the first ten names in list order as entries 2
    // to 11, and a last line counting the 12 - 10 = 2 names left out.
    ASSERT_EQ(lines.size(), 13) << question.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("12 個の項目をごみ箱に移動しますか?"));
    EXPECT_EQ(lines[2], QString::fromStdU16String(list[0]));
    EXPECT_EQ(lines[11], QString::fromStdU16String(list[9]));
    EXPECT_EQ(lines[12], QStringLiteral("ほか 2 個"));
}

TEST_F(TrashTest, ConfirmationDecidesForTheWholeList)
{
    const std::string first = MakeFile("first");
    const std::string second = MakeFile("second");
    const std::vector<std::u16string> list = {DecodeFileName(first), DecodeFileName(second)};
    // No comes first so that the files still exist for the Yes round. Either answer applies to
    // both files together.
    for (const auto button : {QMessageBox::No, QMessageBox::Yes}) {
        SCOPED_TRACE(button == QMessageBox::Yes ? "yes" : "no");
        QString question;
        QTimer::singleShot(0, [&]() {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            question = box->text();
            box->button(button)->click();
        });
        const TKyTrashResult result = SendToRecycleBin(nullptr, list, true);
        // The design's question first, then what goes, by name.
        EXPECT_EQ(question,
                  QStringLiteral("2 個の項目をごみ箱に移動しますか?\n\n") + QString::fromStdString(first)
                      + QStringLiteral("\n") + QString::fromStdString(second));
        EXPECT_EQ(result, button == QMessageBox::Yes ? TKyTrashResult::trMoved : TKyTrashResult::trCancelled);
        EXPECT_EQ(fs::exists(first), button == QMessageBox::No);
        EXPECT_EQ(fs::exists(second), button == QMessageBox::No);
    }
}

TEST_F(TrashTest, FailuresAreReportedNotHidden)
{
    const std::string present = MakeFile("present");
    const std::string missing = fFolder + "/missing";
    std::vector<TKyTrashFailure> failures;
    // KyMoveToTrash keeps going past the missing item. The present file is still moved, the call
    // returns false, and only the missing path is listed, with a reason.
    EXPECT_FALSE(KyMoveToTrash({DecodeFileName(missing), DecodeFileName(present)}, failures));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].Path, DecodeFileName(missing));
    EXPECT_FALSE(failures[0].Reason.empty());
    EXPECT_FALSE(fs::exists(present));

    QString message;
    QTimer::singleShot(0, [&]() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        message = box->text();
        box->accept();
    });
    // Even without confirmation, a failure shows a message box, which the timer above closes. Its
    // text starts with a fixed heading and names the failed path.
    EXPECT_EQ(SendToRecycleBin(nullptr, {DecodeFileName(missing)}, false), TKyTrashResult::trFailed);
    EXPECT_TRUE(message.startsWith(QStringLiteral("次の項目をごみ箱に移動できませんでした。")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QString::fromStdString(missing)));
}

TEST_F(TrashTest, EmptyListDoesNothing)
{
    // Confirmation is requested, yet with nothing to move the call reports trMoved and the trash
    // folder is not even created.
    EXPECT_EQ(SendToRecycleBin(nullptr, {}, true), TKyTrashResult::trMoved);
    EXPECT_FALSE(fs::exists(TrashFolder()));
}

} // namespace
} // namespace vexa::testing
