#pragma once

#include <QWidget>

namespace vexa
{

class TVexaProperty;

// The page "リスト": the result columns and their order, opening folders inside, the result limit.
class TFrameProperty_Column final : public QWidget
{
public:
    explicit TFrameProperty_Column(QWidget* aParent = nullptr);

    // Keeps the controller (not owned) and fills the page from the current settings.
    void SetVexaProperty(TVexaProperty& aValue);

private:
    TVexaProperty* fVexaProperty = nullptr;
};

} // namespace vexa
