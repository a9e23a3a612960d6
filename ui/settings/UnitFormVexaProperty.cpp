#include "ui/settings/UnitFormVexaProperty.h"

#include <QDialog>

namespace vexa
{

int ShowVexaPropertyDialog(QWidget* aOwner, TVexaProperty& aProperty, const TKyImageList* aButtonImages)
{
    (void)aProperty;
    (void)aButtonImages;
    QDialog dialog(aOwner);
    return dialog.exec();
}

} // namespace vexa
