#include <QLabel>
#include <gtest/gtest.h>

#include "ui/KyStatusBar.h"

namespace vexa::testing
{
namespace
{

// Checks that SetPanels rebuilds the panels with empty text at the given width, and that
// out-of-range indices are ignored.
TEST(TKyStatusBarTest, SetPanelsReplacesEveryPanelWithEmptyOnes)
{
    TKyStatusBar bar;
    bar.SetPanels(2, 80);
    bar.SetPanelText(1, QStringLiteral("表示：5"));
    EXPECT_EQ(bar.PanelText(1), QStringLiteral("表示：5"));

    bar.SetPanels(3, 130);
    ASSERT_EQ(bar.PanelCount(), 3);
    EXPECT_EQ(bar.findChildren<QLabel*>().size(), 3);
    for (int panel = 0; panel < 3; ++panel) {
        EXPECT_EQ(bar.PanelText(panel), QString()) << panel;
        EXPECT_EQ(bar.findChildren<QLabel*>().at(panel)->width(), 130) << panel;
    }
    // With three panels, 3 and -1 are outside 0..2, so writing there neither fails nor changes
    // anything readable.
    bar.SetPanelText(3, QStringLiteral("外"));
    bar.SetPanelText(-1, QStringLiteral("外"));
    EXPECT_EQ(bar.PanelText(3), QString());
    EXPECT_EQ(bar.PanelText(-1), QString());
}

} // namespace
} // namespace vexa::testing
