/*
 * Builds the window settings page: a single check list with two rows, filled from the controller
 * by SetVexaProperty. A change to "自動的に隠す" is written to the controller at once; "常に手前に表示" is read
 * back only through StayOnTopChecked.
 */
#include "ui/settings/UnitFramePropertyWindow.h"

#include <QListWidget>
#include <QVBoxLayout>

#include "controller/KyVexaProperty.h"
#include "ui/settings/UnitFramePropertyCheckList.h"

namespace vexa
{

namespace
{

constexpr char kStayOnTop[] = "常に手前に表示";
constexpr char kHideAuto[] = "自動的に隠す";

} // namespace

TFrameProperty_Window::TFrameProperty_Window(QWidget* aParent)
    : QWidget(aParent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    fListView = KyMakeCheckList(this);
    layout->addWidget(fListView);
    connect(fListView, &QListWidget::itemChanged, this, [this](QListWidgetItem* aItem) {
        On_ListView_Change(aItem);
    });
}

void TFrameProperty_Window::SetVexaProperty(TVexaProperty& aValue)
{
    fVexaProperty = &aValue;
    // Adding checked rows emits itemChanged, which must not write back.
    fNoEvent = true;
    fListView->clear();
    fItem_StayOnTop = KyAddCheckItem(*fListView, QString::fromUtf8(kStayOnTop), aValue.StayOnTop);
    fItem_HideAuto = KyAddCheckItem(*fListView, QString::fromUtf8(kHideAuto), aValue.HideAuto);
    fNoEvent = false;
}

bool TFrameProperty_Window::StayOnTopChecked() const
{
    // False until SetVexaProperty has created the row.
    return fItem_StayOnTop && fItem_StayOnTop->checkState() == Qt::Checked;
}

void TFrameProperty_Window::On_ListView_Change(QListWidgetItem* aItem)
{
    if (fNoEvent || !fVexaProperty)
        return;
    // Changes to the stay-on-top row are left here for the dialog to read.
    if (aItem == fItem_HideAuto)
        fVexaProperty->HideAuto = aItem->checkState() == Qt::Checked;
}

} // namespace vexa
