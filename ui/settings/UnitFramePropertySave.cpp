#include "ui/settings/UnitFramePropertySave.h"

namespace vexa
{

TFrameProperty_Save::TFrameProperty_Save(QWidget* aParent)
    : QWidget(aParent)
{
}

void TFrameProperty_Save::SetVexaProperty(TVexaProperty& aValue)
{
    fVexaProperty = &aValue;
}

} // namespace vexa
