/*
 * Tests the thumbnail size dialog. Sizes read back are clamped to 32..250, and RoundToEven rounds
 * exact halves to the even neighbour and gives nothing for values outside int32. While the
 * keep-ratio box is checked, typing one side sets the other from the ratio held when the dialog
 * was shown. TypeOver types key by key, so the fields' filters and per-keystroke handlers run as
 * they would for a user. Further tests cover digit filtering, an over-long number, Enter and
 * Cancel results, and tab order.
 */
#include <climits>

#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "ui/UnitThumbnailSize.h"

namespace vexa::testing
{
namespace
{

// Types aText over a field's whole text, key by key, as the user does.
void TypeOver(QLineEdit* aField, const char* aText)
{
    // The whole text is selected so the first keystroke replaces it. An empty aText is typed as a
    // Backspace that deletes the selection.
    aField->selectAll();
    if (*aText == '\0')
        QTest::keyClick(aField, Qt::Key_Backspace);
    else
        QTest::keyClicks(aField, QString::fromUtf8(aText));
}

TEST(ThumbnailSizeTest, ReadingClampsTheSizeAndStoresItBack)
{
    const struct {
        std::int32_t Stored;
        std::int32_t Read;
    } cases[] = {
        {INT_MIN, 32},
        {-5, 32},
        {0, 32},
        {31, 32},
        {32, 32},
        {150, 150},
        {250, 250},
        {251, 250},
        {INT_MAX, 250},
    };
    for (const auto& c : cases) {
        // Both sides share one value, so each row checks the same clamp for width and height.
        SCOPED_TRACE(c.Stored);
        TFormThumbnailSize dialog;
        dialog.SetThumbnailWidth(c.Stored);
        dialog.SetThumbnailHeight(c.Stored);
        EXPECT_EQ(dialog.ThumbnailWidth(), c.Read);
        EXPECT_EQ(dialog.ThumbnailHeight(), c.Read);
    }
}

TEST(ThumbnailSizeTest, RoundingTakesTheEvenNeighbourOfAnExactHalf)
{
    const struct {
        double Value;
        std::optional<std::int32_t> Rounded;
    } cases[] = {
        {49.5, 50},
        {52.5, 52},
        {133.333, 133},
        {119.99999999999999, 120},
        {-0.5, 0},
        {2147483647.4, INT_MAX},
        {2147483647.5, std::nullopt},
        {1.0 / 0.0, std::nullopt},
        {0.0 / 0.0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value);
        EXPECT_EQ(RoundToEven(c.Value), c.Rounded);
    }
}

TEST(ThumbnailSizeTest, TypingOneSideFollowsWithTheOtherAtTheRatioOfShowing)
{
    const struct {
        std::int32_t Width, Height; // when shown
        bool Keep;
        bool TypeWidth;
        const char* Typed;
        std::int32_t NewWidth, NewHeight; // stored, and shown unless the field was emptied
    } cases[] = {
        {150, 150, true, true, "200", 200, 200},
        {160, 120, true, false, "90", 120, 90},
        {160, 120, true, false, "100", 133, 100}, // 133.33
        {96, 64, true, false, "33", 50, 33}, // 49.5
        {96, 64, true, false, "35", 52, 35}, // 52.5
        {96, 64, true, true, "75", 75, 50},
        {160, 120, false, true, "90", 90, 120},
        {160, 120, true, true, "", 160, 120}, // an empty field changes nothing
        {150, 0, true, true, "100", 100, 0}, // no ratio of a zero side: the other side stays
        {0, 150, true, false, "100", 0, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.Width << "x" << c.Height << " typed " << c.Typed);
        TFormThumbnailSize dialog;
        dialog.SetThumbnailWidth(c.Width);
        dialog.SetThumbnailHeight(c.Height);
        dialog.show();
        EXPECT_EQ(dialog.EThumbnailWidth->text(), QString::number(c.Width));
        EXPECT_EQ(dialog.EThumbnailHeight->text(), QString::number(c.Height));
        dialog.CheckBox1->setChecked(c.Keep);
        TypeOver(c.TypeWidth ? dialog.EThumbnailWidth : dialog.EThumbnailHeight, c.Typed);
        // After an empty field, the shown texts are not compared; only the stored values below
        // are.
        if (*c.Typed) {
            EXPECT_EQ(dialog.EThumbnailWidth->text(), QString::number(c.NewWidth));
            EXPECT_EQ(dialog.EThumbnailHeight->text(), QString::number(c.NewHeight));
        }
        dialog.Button1->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        // The stored values are compared after clamping, so cases may expect sizes outside
        // 32..250.
        EXPECT_EQ(dialog.ThumbnailWidth(), InRange(c.NewWidth, 32, 250));
        EXPECT_EQ(dialog.ThumbnailHeight(), InRange(c.NewHeight, 32, 250));
    }
}

TEST(ThumbnailSizeTest, TheRatioStaysThatOfShowingWhenTheBoxIsSwitchedOffAndOn)
{
    TFormThumbnailSize dialog;
    dialog.SetThumbnailWidth(160);
    dialog.SetThumbnailHeight(120);
    dialog.show();
    dialog.CheckBox1->setChecked(false);
    // With the box on again, typing height 60 follows the 4:3 ratio held when shown, giving width
    // 80; 5:3 would have given 100.
    TypeOver(dialog.EThumbnailWidth, "200"); // 200 x 120 would be 5:3
    dialog.CheckBox1->setChecked(true);
    TypeOver(dialog.EThumbnailHeight, "60");
    EXPECT_EQ(dialog.EThumbnailWidth->text(), QStringLiteral("80"));
}

TEST(ThumbnailSizeTest, SizesOutOfRangeAreKeptWhileTypingAndClampedWhenRead)
{
    TFormThumbnailSize dialog;
    dialog.SetThumbnailWidth(150);
    dialog.SetThumbnailHeight(150);
    dialog.show();
    dialog.CheckBox1->setChecked(false);
    TypeOver(dialog.EThumbnailWidth, "300");
    TypeOver(dialog.EThumbnailHeight, "20");
    EXPECT_EQ(dialog.EThumbnailWidth->text(), QStringLiteral("300"));
    EXPECT_EQ(dialog.EThumbnailHeight->text(), QStringLiteral("20"));
    dialog.Button1->click();
    EXPECT_EQ(dialog.ThumbnailWidth(), 250);
    EXPECT_EQ(dialog.ThumbnailHeight(), 32);
}

TEST(ThumbnailSizeTest, FieldsTakeDigitsOnlyAndANumberTooLargeKeepsTheLastSize)
{
    TFormThumbnailSize dialog;
    dialog.SetThumbnailWidth(100);
    dialog.SetThumbnailHeight(100);
    dialog.show();
    // The keep-ratio box is left as the dialog sets it, and the height follows the width at the
    // 1:1 ratio it was shown with.
    TypeOver(dialog.EThumbnailWidth, "1-2a3");
    EXPECT_EQ(dialog.EThumbnailWidth->text(), QStringLiteral("123"));
    EXPECT_EQ(dialog.EThumbnailHeight->text(), QStringLiteral("123"));

    // Key by key, the tenth 9 makes 9999999999, which is beyond INT_MAX, so a message box quotes
    // it. The height stays at the nine-digit value typed just before.
    TypeOver(dialog.EThumbnailWidth, "99999999999");
    EXPECT_EQ(dialog.EThumbnailHeight->text(), QStringLiteral("999999999")); // from the last number that fit
    const auto boxes = dialog.findChildren<QMessageBox*>();
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_TRUE(boxes.front()->text().contains(QStringLiteral("「9999999999」")));
    dialog.Button1->click();
    // Whatever the width field holds, reading it clamps to 250.
    EXPECT_EQ(dialog.ThumbnailWidth(), 250);
}

TEST(ThumbnailSizeTest, EnterInEitherFieldClosesAsOkAndCancelClosesAsCancel)
{
    for (const bool width : {true, false}) {
        SCOPED_TRACE(width ? "width" : "height");
        TFormThumbnailSize dialog;
        dialog.SetThumbnailWidth(100);
        dialog.SetThumbnailHeight(100);
        dialog.show();
        QTest::keyClick(width ? dialog.EThumbnailWidth : dialog.EThumbnailHeight, Qt::Key_Return);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_FALSE(dialog.isVisible());
    }
    TFormThumbnailSize dialog;
    dialog.show();
    // This dialog never had sizes set, and Cancel still closes it as rejected.
    dialog.Button2->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST(ThumbnailSizeTest, TabGoesFromOkToCancelToTheFieldsToTheBox)
{
    TFormThumbnailSize dialog;
    const QWidget* expected[] = {dialog.Button1,
                                 dialog.Button2,
                                 dialog.EThumbnailWidth,
                                 dialog.EThumbnailHeight,
                                 dialog.CheckBox1};
    for (std::size_t i = 0; i + 1 < std::size(expected); ++i) {
        QWidget* next = expected[i]->nextInFocusChain();
        // Widgets that take no Tab focus, such as labels, are skipped as the Tab key would skip
        // them.
        while (!(next->focusPolicy() & Qt::TabFocus))
            next = next->nextInFocusChain();
        EXPECT_EQ(next, expected[i + 1]) << i;
    }
}

} // namespace
} // namespace vexa::testing
