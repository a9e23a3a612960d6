#include "ui/settings/UnitFramePropertyButton.h"

namespace vexa
{

TFrameProperty_Button::TFrameProperty_Button(QWidget* aParent)
    : QWidget(aParent)
{
}

void TFrameProperty_Button::SetVexaProperty(TVexaProperty& aValue)
{
    fVexaProperty = &aValue;
}

} // namespace vexa
