// The controller's settings: read at start-up and written at close, each in a fixed order.
#include <algorithm>
#include <string_view>
#include <vector>

#include <QSize>

#include "controller/KestrinColumn.h"
#include "controller/KyVexaProperty.h"
#include "controller/KyVexaPropertyFiles.h"
#include "query/KyFileHistoryList.h"
#include "support/KyRegistry.h"
#include "support/KyStream.h"
#include "support/KyUnicode.h"
#include "thumbnails/KyImageListIcon.h"
#include "thumbnails/KyThumbnailDB.h"
#include "ui/KyListView.h"
#include "ui/KyListViewDelegate.h"
#include "ui/UnitThumbnailSize.h"

namespace vexa
{

namespace
{

constexpr std::int32_t kDefaultMaxCount = 3000;

// The recent files: an encoded list, so that a path with a line end or undecodable bytes comes back whole;
// settings of older versions hold them as a text, a path per line.
void ReadFileHistory(TKyRegistry& aReg, TKyFileHistoryList& aList)
{
    std::vector<std::uint8_t> bytes;
    if (aReg.ReadStream(u"VexaFileHistoryList", bytes)) {
        TKyReadStream stream(bytes);
        if (!aList.LoadFromStream(stream))
            aList.Clear(); // damaged: no current file, as when none was stored
        return;
    }
    aList.LoadFromText(aReg.ReadString(u"VexaFileHistoryList", u""));
}

} // namespace

void TVexaProperty::RegistryLoad(TKyRegistry& aReg)
{
    StayOnTop = aReg.ReadBool(u"StayOnTop", false);
    HideAuto = aReg.ReadBool(u"HideAuto", false);
    SetShowStatusBar(aReg.ReadBool(u"ShowStatusbar", true));
    SetShowFolderView(aReg.ReadBool(u"ShowFolderView", true));

    // A side the thumbnail dialog could not have given (a damaged value) would make pictures of no size.
    const std::int32_t width =
        InRange(aReg.ReadInteger(u"LargeIconWidth", kDefaultLargeIconSide), kThumbnailMinSide, kThumbnailMaxSide);
    const std::int32_t height =
        InRange(aReg.ReadInteger(u"LargeIconHeight", kDefaultLargeIconSide), kThumbnailMinSide, kThumbnailMaxSide);
    if (ImageList_LargeIcon)
        ImageList_LargeIcon->SetIconSize(width, height);
    if (fListView)
        fListView->SetLargeIconSize(QSize(width, height));

    const std::string thumbnailPath = EncodeFileName(aReg.ReadString(u"ThumbnailDBPath", u""));
    const bool thumbnailSave = aReg.ReadBool(u"ThumbnailDBSave", false);
    if (fThumbnailDB)
        fThumbnailDB->SetDBSave(thumbnailSave);
    fThumbnailDBAskSave = aReg.ReadBool(u"ThumbnailDBAskSave", false);
    if (fThumbnailDB && !fThumbnailDB->SetDB(thumbnailPath, width, height))
        ShowMessage(ThumbnailCacheError(thumbnailPath, fThumbnailDB->DBError()));

    const std::uint8_t style = aReg.ReadByte(u"ListViewViewStyle", static_cast<std::uint8_t>(TViewStyle::vsReport));
    SetListViewStyle(style <= static_cast<std::uint8_t>(TViewStyle::vsReport) ? static_cast<TViewStyle>(style)
                                                                              : TViewStyle::vsReport);
    const std::int32_t maxCount = aReg.ReadInteger(u"ListViewMaxCount", kDefaultMaxCount);
    fListViewMaxCount = maxCount >= 0 ? maxCount : kDefaultMaxCount;
    fListViewCountLimit = aReg.ReadBool(u"ListViewCountLimit", true);
    ShowFolderInternal = aReg.ReadBool(u"ShowFolderInternal", true);
    if (VexaFileHistoryList)
        ReadFileHistory(aReg, *VexaFileHistoryList);

    if (fListViewColumn) {
        std::vector<std::uint8_t> bytes;
        if (aReg.ReadStream(u"ListViewColumn", bytes)) {
            TKyReadStream stream(bytes);
            // A damaged layout leaves the list as it was: the defaults below take its place.
            static_cast<void>(fListViewColumn->LoadFromStream(stream));
        }
        if (fListViewColumn->Count() < TKyColumnList::kDefaultCount) {
            fListViewColumn->SetNoEvent(true);
            fListViewColumn->Clear();
            fListViewColumn->AddDefaultColumns();
            FitDefaultDateColumn();
            fListViewColumn->SetNoEvent(false);
        }
    }
    SetMenuItem();
}

void TVexaProperty::FitDefaultDateColumn()
{
    // The default widths suit a smaller font than a desktop's: at 100 pixels the date column would cut off the
    // time of every entry. Widened to a whole date and time in the list's font, never narrowed.
    const std::int32_t index = fListViewColumn->ColumnIDToIndex(TKySortType::stDate);
    if (index < 0 || !fListView)
        return;
    TKyColumnItem& date = fListViewColumn->ColumnItem(index);
    const int whole = ReportCellWidth(fListView->fontMetrics(), QStringLiteral("0000/00/00 00:00:00"));
    date.Size = std::max(date.Size, static_cast<std::int32_t>(whole));
}

void TVexaProperty::RegistrySave(TKyRegistry& aReg)
{
    aReg.WriteBool(u"StayOnTop", StayOnTop);
    aReg.WriteBool(u"HideAuto", HideAuto);
    aReg.WriteBool(u"ShowStatusbar", fShowStatusBar);
    aReg.WriteBool(u"ShowFolderView", fShowFolderView);
    aReg.WriteByte(u"ListViewViewStyle", static_cast<std::uint8_t>(fListViewStyle));
    aReg.WriteInteger(u"ListViewMaxCount", fListViewMaxCount);
    aReg.WriteBool(u"ListViewCountLimit", fListViewCountLimit);
    aReg.WriteBool(u"ShowFolderInternal", ShowFolderInternal);
    if (VexaFileHistoryList) {
        TKyWriteStream history;
        VexaFileHistoryList->SaveToStream(history);
        aReg.WriteStream(u"VexaFileHistoryList", history);
    }
    if (ImageList_LargeIcon) {
        aReg.WriteInteger(u"LargeIconWidth", ImageList_LargeIcon->Width());
        aReg.WriteInteger(u"LargeIconHeight", ImageList_LargeIcon->Height());
    }
    if (fThumbnailDB) {
        aReg.WriteString(u"ThumbnailDBPath", DecodeFileName(fThumbnailDB->Path()));
        aReg.WriteBool(u"ThumbnailDBSave", fThumbnailDB->DBSave());
    }
    aReg.WriteBool(u"ThumbnailDBAskSave", fThumbnailDBAskSave);
    if (fListViewColumn) {
        fListViewColumn->GetListViewColumn(fListView);
        TKyWriteStream stream;
        fListViewColumn->SaveToStream(stream);
        aReg.WriteStream(u"ListViewColumn", stream);
    }
}

} // namespace vexa
