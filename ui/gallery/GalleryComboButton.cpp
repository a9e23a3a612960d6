/*
 * Registers the gallery page "combobutton", whose factory builds a window of three option buttons
 * sharing one image list.
 */
#include <QVBoxLayout>
#include <QWidget>

#include "ui/KyComboButton.h"
#include "ui/KyImageList.h"
#include "ui/gallery/GalleryPages.h"

namespace
{

// Three option buttons of different widths on the same choices: the caption is cut to each width.
QWidget* NewComboButtonPage()
{
    auto* window = new QWidget;
    window->setWindowTitle(QStringLiteral("コマンドボタン"));
    auto* images = new vexa::TKyImageList;
    // The image list has no parent, so it is deleted when the window is destroyed.
    QObject::connect(window, &QObject::destroyed, [images] {
        delete images;
    });
    auto* layout = new QVBoxLayout(window);
    for (const int width : {100, 160, 260}) {
        auto* button = new vexa::TKyComboButton(window);
        button->SetImageList(images);
        button->Add(QStringLiteral("すべて"), vexa::kKyImageCommandOption);
        button->Add(QStringLiteral("画像ファイル (PNG と JPEG)"), vexa::kKyImageCommandOption);
        button->Add(QStringLiteral("追加..."), vexa::kKyImageAdd);
        button->setFixedSize(width, 26);
        // Index 1 chooses the long second item, the caption that gets cut at the narrower widths.
        button->SetIndex(1);
        layout->addWidget(button);
    }
    layout->addStretch();
    return window;
}

vexa::gallery::TGalleryPage page("combobutton", [] {
    return NewComboButtonPage();
});

} // namespace
