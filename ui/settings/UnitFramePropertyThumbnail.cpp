#include "ui/settings/UnitFramePropertyThumbnail.h"

namespace vexa
{

TFrameProperty_Thumbnail::TFrameProperty_Thumbnail(QWidget* aParent)
    : QWidget(aParent)
{
}

void TFrameProperty_Thumbnail::SetVexaProperty(TVexaProperty& aValue)
{
    fVexaProperty = &aValue;
}

} // namespace vexa
