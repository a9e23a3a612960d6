// The controller's state shown outside the list: the result limit, the toolbar's buttons, the status panels and
// the sort column's colour.
#include <algorithm>

#include <QToolButton>

#include "catalogue/KyFileList.h"
#include "catalogue/KyVexa.h"
#include "controller/KyVexaProperty.h"
#include "query/KyVexaHistory.h"
#include "support/KyUnicode.h"
#include "thumbnails/KyThumbnailDB.h"
#include "ui/KyImageList.h"
#include "ui/KyStatusBar.h"
#include "ui/KyVexaPopup.h"
#include "ui/UnitFrameControlPanel.h"

namespace vexa
{

namespace
{

// Indices into the status bar: total entries, shown rows and thumbnails loaded.
constexpr std::int32_t kPanelTotal = 0;
constexpr std::int32_t kPanelList = 1;
constexpr std::int32_t kPanelThumbnail = 2;

constexpr char16_t kTotalText[] = u"総数：";
constexpr char16_t kListText[] = u"表示：";
constexpr char16_t kThumbnailText[] = u"読込：";

// to_string gives ASCII digits, and Utf8ToText turns them into text.
std::u16string Decimal(std::int64_t aValue)
{
    return Utf8ToText(std::to_string(aValue));
}

} // namespace

// Capped only while the limit is on. With 5000 entries and a maximum of 3000, the result is 3000
// with the limit on and 5000 with it off. With no list it is 0.
std::int32_t TVexaProperty::FileListCount() const
{
    if (!FileList)
        return 0;
    const std::int32_t count = FileList->Count();
    return fListViewCountLimit && count > fListViewMaxCount ? fListViewMaxCount : count;
}

// With a maximum of 3000 and the limit off, 2999 rows still allow multiple selection but 3000 do
// not.
bool TVexaProperty::ListViewMultiSelect() const
{
    // Without the limit, selecting among many rows walks every row.
    return fListViewCountLimit || (FileList ? FileList->Count() : 0) < fListViewMaxCount;
}

void TVexaProperty::SetListViewCountLimit(bool aValue)
{
    fListViewCountLimit = aValue;
    if (!fListView)
        return;
    // The row count is set before multiple selection is decided, since both depend on the limit
    // just changed.
    fListView->SetCount(FileListCount());
    fListView->SetMultiSelect(ListViewMultiSelect());
}

void TVexaProperty::SetListViewMaxCount(std::int32_t aValue)
{
    if (aValue == fListViewMaxCount)
        return;
    // A negative value is stored as 0, which leaves no rows shown while the limit is on.
    fListViewMaxCount = std::max<std::int32_t>(aValue, 0);
    if (!fListView)
        return;
    fListView->SetCount(FileListCount());
    fListView->SetMultiSelect(ListViewMultiSelect());
}

void TVexaProperty::SetSearchModeImage()
{
    if (!VexaCommand)
        return;
    const TKyVexaSearchMode mode = VexaCommand->SearchMode();
    if (FrameControlPanel) {
        std::int32_t image = kKyImageSearchAll;
        // Each search mode has its own toolbar image. The default covers any value that none of
        // the cases matches.
        switch (mode) {
        case TKyVexaSearchMode::smAll:
            image = kKyImageSearchAll;
            break;
        case TKyVexaSearchMode::smExplorer:
            image = kKyImageExplorer;
            break;
        case TKyVexaSearchMode::smActiveFolder:
            image = kKyImageActiveFolder;
            break;
        case TKyVexaSearchMode::smSubDir:
            image = kKyImageSubFolder;
            break;
        }
        FrameControlPanel->SetButtonImage(FrameControlPanel->BtnSearchMode(), image);
    }
    if (fVexaPopup)
        fVexaPopup->SetSearchModeImage(mode);
    // The up-folder button follows the command after every mode change.
    if (FrameControlPanel)
        FrameControlPanel->BtnUpperFolder()->setEnabled(VexaCommand->CanUpperFolder());
}

void TVexaProperty::SetControlPanelButtons()
{
    if (!FrameControlPanel || !History)
        return;
    FrameControlPanel->BtnBack()->setEnabled(History->CanPre());
    FrameControlPanel->BtnForward()->setEnabled(History->CanNext());
}

// Reads the catalogue still being built, so the total grows while the thread runs.
// StatusTotalCount reads the finished base instead.
void TVexaProperty::On_Vexa_ThreadProcess()
{
    if (TVexaBase* building = fVexa ? fVexa->BaseThread() : nullptr)
        SetPanelText(kPanelTotal, kTotalText + Decimal(building->Count()));
}

void TVexaProperty::StatusTotalCount()
{
    if (fVexa)
        SetPanelText(kPanelTotal, kTotalText + Decimal(fVexa->Base().Count()));
}

void TVexaProperty::StatusTotalListCount()
{
    const std::int64_t count = FileList ? FileList->Count() : 0;
    // Shows shown/total, for example 3000/5000, only when rows are being cut off.
    if (fListViewCountLimit && count > fListViewMaxCount)
        SetPanelText(kPanelList, kListText + Decimal(fListViewMaxCount) + u"/" + Decimal(count));
    else
        SetPanelText(kPanelList, kListText + Decimal(count));
}

void TVexaProperty::On_ThumbnailDB_Request()
{
    if (fThumbnailDB)
        SetPanelText(kPanelThumbnail, kThumbnailText + Decimal(fThumbnailDB->ThumbnailItemList().Count()));
}

void TVexaProperty::On_ListView_ChangeCount()
{
    StatusTotalListCount();
}

// Without a status bar the text is dropped.
void TVexaProperty::SetPanelText(std::int32_t aPanel, const std::u16string& aText)
{
    if (fStatusBar)
        fStatusBar->SetPanelText(aPanel, QString::fromStdU16String(aText));
}

// Moves a channel 10 steps in from its nearer end: 200 becomes 190, 50 becomes 60, and 128 counts
// as low and becomes 138. The clamp keeps the result within 0 to 255.
std::int32_t TVexaProperty::_Shift(std::int32_t aValue, std::int32_t aShift)
{
    return std::clamp(aValue > 128 ? aValue - aShift : aValue + aShift, 0, 255);
}

QColor TVexaProperty::GetDarkColor(const QColor& aColor)
{
    // toRgb lets HSV or other colour specs be read as RGB channels. The returned colour is fully
    // opaque.
    const QColor rgb = aColor.toRgb();
    return QColor(_Shift(rgb.red(), 10), _Shift(rgb.green(), 10), _Shift(rgb.blue(), 10));
}

} // namespace vexa
