#include "ui/settings/UnitFramePropertyVersion.h"

namespace vexa
{

TFrameProperty_Version::TFrameProperty_Version(QWidget* aParent)
    : QWidget(aParent)
{
}

void TFrameProperty_Version::SetValue()
{
}

} // namespace vexa
