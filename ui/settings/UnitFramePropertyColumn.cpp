#include "ui/settings/UnitFramePropertyColumn.h"

namespace vexa
{

TFrameProperty_Column::TFrameProperty_Column(QWidget* aParent)
    : QWidget(aParent)
{
}

void TFrameProperty_Column::SetVexaProperty(TVexaProperty& aValue)
{
    fVexaProperty = &aValue;
}

} // namespace vexa
