#pragma once

#include <QIcon>
#include <QString>

class QListWidget;
class QListWidgetItem;
class QWidget;

namespace vexa
{

// The settings pages' lists of checked rows: one column filling the width, no header, captions not editable.
QListWidget* KyMakeCheckList(QWidget* aParent);

// Appends a row with a check box; the list owns it.
QListWidgetItem* KyAddCheckItem(QListWidget& aList, const QString& aCaption, bool aChecked, const QIcon& aIcon = {});

} // namespace vexa
