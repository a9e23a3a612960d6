/*
 * Builds gallery pages for TVexaPopup: a window with one push button for each of four menus, each
 * button opening its menu just below itself. The popup is first given an image list, a search-mode
 * picture, the report list style, a checked count limit and filled sort submenus, so the menus
 * look as they do in use. The four pages differ only in which menu clicks itself open 300 ms after
 * the page starts.
 */
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "ui/KyImageList.h"
#include "ui/KyVexaPopup.h"
#include "ui/gallery/GalleryPages.h"

namespace
{

using vexa::TVexaPopup;

// A window with one button per menu; the page's own menu opens at start, under its button.
QWidget* NewPopupPage(QMenu* (TVexaPopup::*aOpenAtStart)() const)
{
    auto* window = new QWidget;
    window->setWindowTitle(QStringLiteral("ポップアップメニュー"));
    window->resize(560, 420);
    // The image list has no parent, so the window's destroyed signal deletes it.
    auto* images = new vexa::TKyImageList;
    QObject::connect(window, &QObject::destroyed, [images] {
        delete images;
    });
    auto* popup = new TVexaPopup(window);
    popup->SetImageList(images);
    popup->SetSearchModeImage(vexa::TKyVexaSearchMode::smSubDir);
    popup->Update_ListViewStyle(vexa::kKyListViewStyleReport);
    popup->ListView_CountLimit_Checked(true);
    // what the controller puts into the sort submenus: one item per visible column, the sort column marked
    for (QMenu* sort : {popup->MenuItem_Property_ListView_Sort(), popup->MenuItem_ListViewStyle_ListView_Sort()}) {
        for (const char* caption : {"名前", "更新日時", "サイズ", "種類", "フォルダ"}) {
            QAction* item = sort->addAction(QString::fromUtf8(caption));
            item->setCheckable(true);
            // -1 takes the picture off each item. Afterwards the second item, 更新日時, gets the check
            // mark and the sort-down picture.
            popup->SetImageIndex(item, -1);
        }
        sort->actions().at(1)->setChecked(true);
        popup->SetImageIndex(sort->actions().at(1), vexa::kKyImageSortDown);
    }

    auto* layout = new QHBoxLayout(window);
    const std::pair<const char*, QMenu* (TVexaPopup::*)() const> menus[] = {
        {"プロパティ", &TVexaPopup::PopupProperty},
        {"検索フォルダ", &TVexaPopup::PopupSearchMode},
        {"リストの表示", &TVexaPopup::PopupListViewStyle},
        {"リスト", &TVexaPopup::PopupListView},
    };
    for (const auto& [caption, menu] : menus) {
        auto* button = new QPushButton(QString::fromUtf8(caption), window);
        // Calls the member-function pointer on popup to fetch this button's menu.
        QMenu* shown = (popup->*menu)();
        QObject::connect(button, &QPushButton::clicked, button, [button, shown] {
            shown->popup(button->mapToGlobal(QPoint(0, button->height())));
        });
        layout->addWidget(button, 0, Qt::AlignTop);
        // Comparing member pointers finds the page's own menu. The delayed click fires from the
        // event loop, after main has shown the window.
        if (menu == aOpenAtStart)
            QTimer::singleShot(300, button, &QPushButton::click);
    }
    return window;
}

vexa::gallery::TGalleryPage property("popup", [] {
    return NewPopupPage(&TVexaPopup::PopupProperty);
});
vexa::gallery::TGalleryPage searchMode("popup-searchmode", [] {
    return NewPopupPage(&TVexaPopup::PopupSearchMode);
});
vexa::gallery::TGalleryPage listViewStyle("popup-listviewstyle", [] {
    return NewPopupPage(&TVexaPopup::PopupListViewStyle);
});
vexa::gallery::TGalleryPage listView("popup-listview", [] {
    return NewPopupPage(&TVexaPopup::PopupListView);
});

} // namespace
