#pragma once

#include <QWidget>

namespace vexa
{

class TVexaProperty;

// The page "ウィンドウ": stay on top (applied by the dialog on "OK") and hide automatically.
class TFrameProperty_Window final : public QWidget
{
public:
    explicit TFrameProperty_Window(QWidget* aParent = nullptr);

    // Keeps the controller (not owned) and fills the page from the current settings.
    void SetVexaProperty(TVexaProperty& aValue);

private:
    TVexaProperty* fVexaProperty = nullptr;
};

} // namespace vexa
