#pragma once

#include <QWidget>

namespace vexa
{

class TVexaProperty;

// The page "コマンド": the command options of the toolbar.
class TFrameProperty_Search_Command final : public QWidget
{
public:
    explicit TFrameProperty_Search_Command(QWidget* aParent = nullptr);

    // Keeps the controller (not owned) and fills the page from the current settings.
    void SetVexaProperty(TVexaProperty& aValue);

private:
    TVexaProperty* fVexaProperty = nullptr;
};

} // namespace vexa
