#pragma once

class QWidget;

namespace vexa
{

class TKyImageList;
class TVexaProperty;

// Shows the modal settings dialog "Vexa 設定" over aOwner for the controller; the button page shows
// aButtonImages (the main window's shared image list, not owned; may be null). Returns the dialog's result.
int ShowVexaPropertyDialog(QWidget* aOwner, TVexaProperty& aProperty, const TKyImageList* aButtonImages);

} // namespace vexa
