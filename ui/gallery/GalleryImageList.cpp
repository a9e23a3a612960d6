/*
 * Builds the "imagelist" gallery page. It is a grid that shows each TKyImageList index next to
 * three pictures: the one a theme-backed image list gives, the program's own drawn picture at 16
 * pixels, and the same drawn picture at 32 pixels. The page registers itself through a
 * TGalleryPage built at start-up.
 */
#include <QGridLayout>
#include <QLabel>
#include <QWidget>

#include "ui/KyImageList.h"
#include "ui/gallery/GalleryPages.h"

namespace
{

// The 19 button pictures with their indices: the desktop theme's where it has them, beside the program's own.
QWidget* NewImageListPage()
{
    auto* window = new QWidget;
    window->setWindowTitle(QStringLiteral("ボタンの画像"));
    auto* grid = new QGridLayout(window);
    const vexa::TKyImageList theme(true);
    grid->addWidget(new QLabel(QStringLiteral("番号")), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("テーマ")), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("独自")), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("2倍")), 0, 3);
    for (std::int32_t index = 0; index < vexa::TKyImageList::Count; ++index) {
        // Each block of four grid columns holds ten indices below the header row, so index 13
        // lands on row 4 with its four cells starting at grid column 4.
        const int row = index % 10 + 1;
        const int column = index / 10 * 4;
        grid->addWidget(new QLabel(QString::number(index)), row, column);
        auto* fromTheme = new QLabel;
        fromTheme->setPixmap(theme.Icon(index).pixmap(16, 16));
        // A dash replaces the picture where the theme has none, because setText clears a label's
        // pixmap.
        if (!theme.FromTheme(index))
            fromTheme->setText(QStringLiteral("-"));
        grid->addWidget(fromTheme, row, column + 1);
        auto* drawn = new QLabel;
        drawn->setPixmap(vexa::TKyImageList::DrawnIcon(index).pixmap(16, 16));
        grid->addWidget(drawn, row, column + 2);
        auto* large = new QLabel;
        large->setPixmap(vexa::TKyImageList::DrawnIcon(index).pixmap(32, 32));
        grid->addWidget(large, row, column + 3);
    }
    return window;
}

vexa::gallery::TGalleryPage page("imagelist", [] {
    return NewImageListPage();
});

} // namespace
