#pragma once

#include <QWidget>

namespace vexa
{

class TVexaProperty;

// The page "保存": the open catalogue file, open, save as, the recent files.
class TFrameProperty_Save final : public QWidget
{
public:
    explicit TFrameProperty_Save(QWidget* aParent = nullptr);

    // Keeps the controller (not owned) and fills the page from the current settings.
    void SetVexaProperty(TVexaProperty& aValue);

private:
    TVexaProperty* fVexaProperty = nullptr;
};

} // namespace vexa
