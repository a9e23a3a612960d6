#include <string>

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include "catalogue/KyFile.h"
#include "catalogue/KyFileList.h"
#include "controller/KyVexaProperty.h"
#include "tests/window/ResultListFixture.h"
#include "thumbnails/KyThumbnailDB.h"
#include "ui/KyListView.h"
#include "ui/window/KyResultList.h"

namespace vexa::testing
{
namespace
{

constexpr int kWaitMs = 60000; // a first Opticor start under the sanitizers is slow

// Wide photos: their thumbnails leave bands above and below that Opticor does not draw.
class ResultListThumbnailTest : public ResultListFixture
{
protected:
    void SetUp() override
    {
        if (!fThumbnailDB)
            GTEST_SKIP() << "no thumbnail channel";
        for (int i = 0; i < 3; ++i) {
            QImage photo(200, 100, QImage::Format_RGB32);
            QPainter painter(&photo);
            painter.fillRect(photo.rect(), QColor(200, 40 + i * 60, 40));
            painter.end();
            const std::string path = Full("photo" + std::to_string(i) + ".jpg");
            ASSERT_TRUE(photo.save(QString::fromStdString(path), "JPG"));
        }
        ScanAndSearch(u"photo");
        ASSERT_EQ(fListView->Count(), 3);
        fProperty->SetListViewStyle(TViewStyle::vsIcon);
        ASSERT_EQ(fListView->ViewStyle(), TViewStyle::vsIcon);
    }

    // Shows every row: the pass over the rows on screen after the paint asks for the pictures not known yet (the
    // first photo of its kind too).
    void AskAllRows()
    {
        fListView->resize(800, 600);
        QWidget* viewport = fListView->CurrentView()->viewport();
        viewport->repaint();
        QCoreApplication::processEvents();
        for (int i = 0; i < fListView->Count(); ++i)
            EXPECT_NE(Row(i)->LargeImageState(), TImageState::isNoCheck) << "row " << i;
    }
};

TEST_F(ResultListThumbnailTest, APhotoArrivesWithItsUndrawnBandsTransparent)
{
    AskAllRows();
    TKyFile* file = Row(0);
    ASSERT_TRUE(QTest::qWaitFor(
        [file] {
            return file->LargeImageState() == TImageState::isYes;
        },
        kWaitMs));
    // The answer itself marks the rows for asking again: the row shows its picture with no other repaint.
    const TKyListItem* item = fListView->RowData(0);
    ASSERT_NE(item, nullptr);
    const QImage picture = item->Picture.toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(picture.size(), QSize(96, 96));
    // The 2:1 photo fills the middle half; above and below the list's own background shows.
    EXPECT_EQ(qAlpha(picture.pixel(48, 4)), 0);
    EXPECT_EQ(qAlpha(picture.pixel(48, 91)), 0);
    EXPECT_EQ(qAlpha(picture.pixel(48, 48)), 255);
    EXPECT_GT(qRed(picture.pixel(48, 48)), 150);
}

TEST_F(ResultListThumbnailTest, ALatePictureForRowsThatAreGoneTouchesNothing)
{
    AskAllRows();
    // The rows go (another search) and their requests are dropped while the server may still be answering.
    Search(u"nothing-matches-this");
    ASSERT_EQ(fListView->Count(), 0);
    fResultList->On_ListView_Thumbnail_Clear();
    // A stray answer that is no request's outstanding one is ignored too.
    fResultList->On_FMThumbnail(1);
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            return fThumbnailDB->Idle();
        },
        kWaitMs));
    Search(u"photo");
    ASSERT_EQ(fListView->Count(), 3);
    AskAllRows();
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            return fThumbnailDB->Idle();
        },
        kWaitMs));
}

TEST_F(ResultListThumbnailTest, ARescanWhileRequestsArePendingTouchesNoFreedEntry)
{
    AskAllRows();
    ScanAndSearch(u"photo"); // a new catalogue: every entry the requests were made for is freed
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            return fThumbnailDB->Idle();
        },
        kWaitMs));
    EXPECT_EQ(fListView->Count(), 3);
}

} // namespace
} // namespace vexa::testing
