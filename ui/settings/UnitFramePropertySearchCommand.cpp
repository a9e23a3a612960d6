#include "ui/settings/UnitFramePropertySearchCommand.h"

namespace vexa
{

TFrameProperty_Search_Command::TFrameProperty_Search_Command(QWidget* aParent)
    : QWidget(aParent)
{
}

void TFrameProperty_Search_Command::SetVexaProperty(TVexaProperty& aValue)
{
    fVexaProperty = &aValue;
}

} // namespace vexa
