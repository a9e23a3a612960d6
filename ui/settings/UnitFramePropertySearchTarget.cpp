#include "ui/settings/UnitFramePropertySearchTarget.h"

namespace vexa
{

TFrameProperty_Search_Target::TFrameProperty_Search_Target(QWidget* aParent)
    : QWidget(aParent)
{
}

void TFrameProperty_Search_Target::SetVexaProperty(TVexaProperty& aValue)
{
    fVexaProperty = &aValue;
}

} // namespace vexa
