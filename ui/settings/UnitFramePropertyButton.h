#pragma once

#include <QWidget>

namespace vexa
{

class TVexaProperty;

// The page "ボタン": which toolbar buttons are shown.
class TFrameProperty_Button final : public QWidget
{
public:
    explicit TFrameProperty_Button(QWidget* aParent = nullptr);

    // Keeps the controller (not owned) and fills the page from the current settings.
    void SetVexaProperty(TVexaProperty& aValue);

private:
    TVexaProperty* fVexaProperty = nullptr;
};

} // namespace vexa
