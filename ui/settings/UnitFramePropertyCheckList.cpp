/*
 * Two helpers for the settings pages' check lists. One makes a single-selection list that cannot
 * edit captions; the other builds a checkable row and then appends it to the list.
 */
#include "ui/settings/UnitFramePropertyCheckList.h"

#include <QListWidget>

namespace vexa
{

QListWidget* KyMakeCheckList(QWidget* aParent)
{
    auto* list = new QListWidget(aParent);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setUniformItemSizes(true);
    return list;
}

QListWidgetItem* KyAddCheckItem(QListWidget& aList, const QString& aCaption, bool aChecked, const QIcon& aIcon)
{
    auto* item = new QListWidgetItem(aIcon, aCaption);
    // Without ItemIsEditable the caption stays fixed. ItemIsUserCheckable lets a click toggle the
    // check.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(aChecked ? Qt::Checked : Qt::Unchecked);
    aList.addItem(item);
    return item;
}

} // namespace vexa
