#include "ui/settings/UnitFramePropertyWindow.h"

namespace vexa
{

TFrameProperty_Window::TFrameProperty_Window(QWidget* aParent)
    : QWidget(aParent)
{
}

void TFrameProperty_Window::SetVexaProperty(TVexaProperty& aValue)
{
    fVexaProperty = &aValue;
}

} // namespace vexa
