/*
 * Tests TrimStr and the combo button that shows a chosen item's caption and picture. TrimStr cuts
 * a caption to a pixel width and adds "..." when anything was cut; the button uses it to fit its
 * caption to its own width, measured again on each resize. The fixture fills three items, with
 * pictures from an image list that does not use the theme, and records Index at each OnChange, so
 * tests can check which index changes raise the event.
 */
#include "ui/KyComboButton.h"

#include <vector>

#include <QAction>
#include <QFont>
#include <QFontMetrics>
#include <QMenu>
#include <gtest/gtest.h>

#include "ui/KyImageList.h"

namespace vexa::testing
{
namespace
{

TEST(TrimStrTest, CutsAtTheWidthBoundary)
{
    // Expected widths come from the same metrics as the trim, so the cases hold for any default
    // font.
    const QFontMetrics metrics{QFont()};
    const auto width = [&metrics](const char* aText) {
        return metrics.horizontalAdvance(QString::fromUtf8(aText));
    };
    struct TCase {
        const char* Text;
        int Width;
        const char* Expected;
    };
    // For example, a width of width("ABC") - 1 leaves room for "AB" only, giving "AB...".
    const std::vector<TCase> cases = {
        {"ABCDEFGH", width("ABCDEFGH"), "ABCDEFGH"}, // exactly fits
        {"ABCDEFGH", width("ABCDEFGH") - 1, "ABCDEFG..."},
        {"ABCDEFGH", width("ABC"), "ABC..."}, // the ellipsis is not counted
        {"ABCDEFGH", width("ABC") - 1, "AB..."},
        {"ABCDEFGH", 0, "..."}, // not even the first character
        {"ABCDEFGH", -5, "..."},
        {"", 0, ""},
        {"検索フォルダ", width("検索"), "検索..."},
        {"検索フォルダ", width("検索フォルダ"), "検索フォルダ"},
        {"a\xF0\x9F\x98\x80z", width("a") + 1, "a..."}, // never half of a surrogate pair
        {"a\xF0\x9F\x98\x80z", width("a\xF0\x9F\x98\x80"), "a\xF0\x9F\x98\x80..."},
    };
    // Each case is traced with its text and width, so a failing row can be told apart.
    for (const TCase& check : cases) {
        SCOPED_TRACE(::testing::Message() << check.Text << " in " << check.Width);
        EXPECT_EQ(TrimStr(metrics, check.Width, QString::fromUtf8(check.Text)).toStdString(), check.Expected);
    }
}

class TKyComboButtonTest : public ::testing::Test
{
protected:
    TKyComboButtonTest()
    {
        // The image list is set before Add, so each item can get its picture.
        fButton.SetImageList(&fImages);
        fButton.Add(QStringLiteral("すべて"), kKyImageCommandOption);
        fButton.Add(QStringLiteral("とても長いコマンドの名前ですよ"), kKyImageFolder);
        fButton.Add(QStringLiteral("追加..."), kKyImageAdd);
        // Each change must name the button as its sender; the index after the change is logged.
        fButton.OnChange = [this](QObject* aSender) {
            EXPECT_EQ(aSender, &fButton);
            fChanges.push_back(fButton.Index());
        };
    }

    int CaptionWidth(int aIndex) const { return fButton.fontMetrics().horizontalAdvance(fButton.ItemCaption(aIndex)); }

    TKyImageList fImages{false};
    TKyComboButton fButton;
    std::vector<int> fChanges;
};

// The caption gets the button's width less the picture and arrow part; a resize measures again.
TEST_F(TKyComboButtonTest, CaptionIsCutToTheButtonWidth)
{
    fButton.show(); // a hidden widget hears of its resize only when shown
    // The smallest width at which caption 1 shows whole; one pixel less must cut it.
    const int full = CaptionWidth(1) + TKyComboButton::CaptionReserve;
    fButton.resize(full, 26);
    fButton.SetIndex(1);
    EXPECT_EQ(fButton.text(), fButton.ItemCaption(1));
    fButton.resize(full - 1, 26);
    EXPECT_TRUE(fButton.text().endsWith(QStringLiteral("...")));
    // The visible text less its "..." must be a prefix of the full caption.
    EXPECT_TRUE(fButton.ItemCaption(1).startsWith(fButton.text().chopped(3)));
    EXPECT_LT(fButton.text().size() - 3, fButton.ItemCaption(1).size());
    fButton.resize(full, 26);
    EXPECT_EQ(fButton.text(), fButton.ItemCaption(1));
    fButton.SetShowCaption(false);
    EXPECT_TRUE(fButton.text().isEmpty());
}

TEST_F(TKyComboButtonTest, ChoosingAnItemShowsItAndRaisesChange)
{
    fButton.resize(400, 26);
    // Triggering the menu action takes the same path as a click.
    fButton.DropDownMenu()->actions().at(2)->trigger();
    EXPECT_EQ(fButton.Index(), 2);
    EXPECT_EQ(fButton.text(), QStringLiteral("追加..."));
    // Equal cache keys show the button carries the very icon the image list gives for that index.
    EXPECT_EQ(fButton.icon().cacheKey(), fImages.Icon(kKyImageAdd).cacheKey());
    fButton.SetIndex(0);
    EXPECT_EQ(fButton.icon().cacheKey(), fImages.Icon(kKyImageCommandOption).cacheKey());
    // Both the menu trigger and SetIndex raise OnChange, in that order.
    EXPECT_EQ(fChanges, (std::vector<int>{2, 0}));
}

TEST_F(TKyComboButtonTest, NegativeOrMissingIndexRaisesNothing)
{
    fButton.resize(400, 26);
    fButton.SetIndex(1);
    fChanges.clear();
    // -1 is accepted as an index but raises no change.
    fButton.SetIndex(-1);
    EXPECT_EQ(fButton.Index(), -1);
    fButton.SetIndex(1);
    // An index past the last item is refused, so the index stays 1.
    fButton.SetIndex(3); // past the last item
    EXPECT_EQ(fButton.Index(), 1);
    // Only the SetIndex(1) after -1 raised a change; -1 and 3 raised nothing.
    EXPECT_EQ(fChanges, (std::vector<int>{1}));
    // ClearItem empties both the item list and the drop-down menu's actions.
    fButton.ClearItem();
    EXPECT_EQ(fButton.GetCount(), 0);
    EXPECT_TRUE(fButton.DropDownMenu()->actions().isEmpty());
}

} // namespace
} // namespace vexa::testing
