/*
 * Builds a result list of a million made-up entries and registers it twice: as "listview" in
 * report style and as "listview-icons" in icon style. The rows hold no stored data. OnData derives
 * each painted row from its index and the eight samples, so name, kind and size repeat every eight
 * rows, while the date, the folder and the colour follow other cycles.
 */
#include <array>

#include <QApplication>
#include <QPalette>
#include <QPixmap>
#include <QStyle>
#include <QWidget>

#include "controller/KestrinColumn.h"
#include "ui/KyListView.h"
#include "ui/gallery/GalleryPages.h"

namespace
{

// One sample entry held as UTF-16 literals. An empty Size marks a folder, which then shows a
// folder picture and a count in the last column.
struct TSampleFile {
    const char16_t* Name;
    const char16_t* Kind;
    const char16_t* Size;
};

constexpr std::array kSamples = {
    TSampleFile{u"見積書_2026年度.xlsx", u"Excel 2007 スプレッドシート", u"48 KB"},
    TSampleFile{u"議事録 第3回.docx", u"Word 2007 文書", u"22 KB"},
    TSampleFile{u"IMG_20260412_103255.jpg", u"JPEG 画像", u"3,412 KB"},
    TSampleFile{u"readme.txt", u"平文テキストドキュメント", u"2 KB"},
    TSampleFile{u"旅行の写真", u"フォルダー", u""},
    TSampleFile{u"backup.tar.gz", u"Tar アーカイブ (gzip 圧縮)", u"812,004 KB"},
    TSampleFile{u"発表資料_最終版.pptx", u"PowerPoint 2007 プレゼンテーション", u"5,120 KB"},
    TSampleFile{u"main.cpp", u"C++ ソースコード", u"14 KB"},
};

// Rows made from their index, as the result list makes them from its entries: the list asks for painted rows only,
// so the sample may be as long as a real result.
QWidget* NewListViewPage(vexa::TViewStyle aStyle)
{
    auto* list = new vexa::TKyListView;
    list->setWindowTitle(QStringLiteral("結果リスト"));
    {
        // The column list only sets the list's default columns and goes out of scope right away.
        vexa::TKyColumnList columns;
        columns.SetListView(list);
        columns.AddDefaultColumns();
    }
    const QPixmap fileIcon = list->style()->standardIcon(QStyle::SP_FileIcon).pixmap(16, 16);
    const QPixmap folderIcon = list->style()->standardIcon(QStyle::SP_DirIcon).pixmap(16, 16);
    const QPixmap largeFile = list->style()->standardIcon(QStyle::SP_FileIcon).pixmap(150, 150);
    const QPixmap largeFolder = list->style()->standardIcon(QStyle::SP_DirIcon).pixmap(150, 150);
    list->OnData = [=](vexa::TKyListView& aSender, vexa::TKyListItem& aItem) {
        // Index 10 picks sample 10 % 8 = 2, the .jpg entry, and the date below becomes 2026/11/11
        // 10:10:05.
        const TSampleFile& sample = kSamples[static_cast<std::size_t>(aItem.Index) % kSamples.size()];
        const bool folder = sample.Size[0] == u'\0';
        // Icon view uses the 150-pixel pictures; every other style uses the 16-pixel ones.
        const bool icons = aSender.ViewStyle() == vexa::TViewStyle::vsIcon;
        aItem.Caption = QString::fromUtf16(sample.Name);
        aItem.Picture = folder ? (icons ? largeFolder : folderIcon) : (icons ? largeFile : fileIcon);
        aItem.SubItems << QString::fromUtf16(sample.Kind)
                       << QStringLiteral("2026/%1/%2 %3:%4:05")
                              .arg(1 + aItem.Index % 12, 2, 10, QLatin1Char('0'))
                              .arg(1 + aItem.Index % 28, 2, 10, QLatin1Char('0'))
                              .arg(aItem.Index % 24, 2, 10, QLatin1Char('0'))
                              .arg(aItem.Index % 60, 2, 10, QLatin1Char('0'))
                       << QString::fromUtf16(sample.Size)
                       << QStringLiteral("/home/user/ドキュメント/案件%1").arg(aItem.Index / 8)
                       << (folder ? QStringLiteral("12") : QString());
        // Rows 5, 18, 31 and so on are blue; of the remaining rows, 9, 26, 43 and so on take the
        // disabled text colour. Where both cycles meet on one row, blue wins.
        if (aItem.Index % 13 == 5)
            aItem.TextColor = QColor(0, 0, 255); // a hidden entry
        else if (aItem.Index % 17 == 9)
            aItem.TextColor = aSender.palette().color(QPalette::Disabled, QPalette::Text); // an entry in error
    };
    list->SetColumnUpDown(2, false);
    // Column 2 is shaded slightly darker than the palette's alternate base colour.
    list->SetColumnBackground(2, list->palette().color(QPalette::AlternateBase).darker(104));
    list->SetMultiSelect(true);
    list->SetViewStyle(aStyle);
    list->SetCount(1'000'000);
    list->SetSelected(2, true);
    list->SetFocusedIndex(2);
    list->resize(900, 520);
    return list;
}

vexa::gallery::TGalleryPage reportPage("listview", [] {
    return NewListViewPage(vexa::TViewStyle::vsReport);
});
vexa::gallery::TGalleryPage iconPage("listview-icons", [] {
    return NewListViewPage(vexa::TViewStyle::vsIcon);
});

} // namespace
