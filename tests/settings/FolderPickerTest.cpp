// The folder chooser of the search-folder page: Qt's file dialog never lists a name that is not UTF-8, so such a
// folder could not be added; this chooser lists and hands back bytes.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "catalogue/KyVexa.h"
#include "catalogue/KyVexaBase.h"
#include "support/KyKeyValueList.h"
#include "support/KyUnicode.h"
#include "tests/window/MainWindowFixture.h"
#include "ui/settings/KyFolderPicker.h"
#include "ui/settings/UnitFramePropertySearchTarget.h"

namespace vexa::testing
{
namespace
{

class FolderPickerTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        fTop = fRoot + "/top";
        for (const char* folder : {"/bad\xff/inner", "/good", "/.hidden", "/line\nend"})
            std::filesystem::create_directories(fTop + folder);
        std::ofstream(fTop + "/file.txt") << "x";
    }

    // The names (bytes) the chooser lists in aPath, once listed.
    static std::vector<std::string> Listed(TKyFolderPicker& aPicker, const std::string& aPath)
    {
        aPicker.GoTo(aPath);
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return !aPicker.Busy();
        }));
        TKyFolderModel& model = aPicker.Model();
        const QModelIndex folder = aPicker.findChild<QTreeView*>()->currentIndex();
        EXPECT_EQ(model.Path(folder), aPath);
        model.fetchMore(folder);
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return model.IsListed(folder);
        }));
        std::vector<std::string> names;
        for (int i = 0; i < model.rowCount(folder); ++i) {
            const std::string path = model.Path(model.index(i, 0, folder));
            names.push_back(path.substr(path.rfind('/') + 1));
        }
        return names;
    }

    std::string fTop; // bytes
};

TEST_F(FolderPickerTest, ListsFoldersWithAnyNameAndChoosesThemByTheirBytes)
{
    TKyFolderPicker picker;
    EXPECT_EQ(Listed(picker, fTop), (std::vector<std::string>{"bad\xff", "good", "line\nend"})) << "no file, no hidden";

    struct Case {
        const char* Name;
        std::string GoTo;
        std::string Chosen;
    };
    const Case cases[] = {
        {"not UTF-8", fTop + "/bad\xff", fTop + "/bad\xff"},
        {"below it", fTop + "/bad\xff/inner/", fTop + "/bad\xff/inner"},
        {"a line end", fTop + "/line\nend", fTop + "/line\nend"},
        {"gone below", fTop + "/bad\xff/gone/deeper", fTop + "/bad\xff"},
        {"relative", "top", "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        picker.GoTo(c.GoTo);
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return !picker.Busy();
        }));
        EXPECT_EQ(picker.SelectedPath(), c.Chosen);
        const auto* edit = picker.findChild<QLineEdit*>();
        EXPECT_EQ(edit->text().toStdU16String(), DecodeFileName(c.Chosen));
    }

    // A path typed into the box and Enter go there too, bytes from lone surrogates included.
    auto* edit = picker.findChild<QLineEdit*>();
    edit->setText(QString::fromStdU16String(DecodeFileName(fTop + "/bad\xff/inner")));
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return !picker.Busy();
    }));
    EXPECT_EQ(picker.SelectedPath(), fTop + "/bad\xff/inner");
}

// The page's own chooser, answered as the user does: the folder whose name has byte 0xFF becomes a search folder
// with exactly its bytes.
TEST_F(FolderPickerTest, ThePageAddsAFolderWhoseNameIsNotUtf8)
{
    auto window = Start();
    TKyKeyValueList& folders = window->Vexa().Base().RootDirs();
    folders.ClearItem();
    TFrameProperty_Search_Target page;
    page.SetVexaProperty(window->Property());

    const std::string chosen = fTop + "/bad\xff";
    bool answered = false;
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* picker = dynamic_cast<TKyFolderPicker*>(modal);
        if (picker == nullptr) {
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject(); // another chooser: it cannot even list the folder
            FAIL() << "the page's chooser is not the byte-path one";
        }
        EXPECT_EQ(picker->windowTitle(), QStringLiteral("フォルダの指定"));
        picker->GoTo(chosen);
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return !picker->Busy();
        }));
        picker->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        answered = true;
    });
    page.BtnAddFolder->click();
    EXPECT_TRUE(answered);
    ASSERT_EQ(folders.Count(), 1);
    EXPECT_EQ(folders.Values(0), DecodeFileName(chosen));
    EXPECT_EQ(EncodeFileName(folders.Values(0)), chosen);
    EXPECT_EQ(folders.Keys(0), DecodeFileName("bad\xff"));
    Close(window);
}

} // namespace
} // namespace vexa::testing
