#pragma once

#include <QWidget>

namespace vexa
{

class TVexaProperty;

// The page "対象フォルダ": the catalogue's search folders and matching conditions.
class TFrameProperty_Search_Target final : public QWidget
{
public:
    explicit TFrameProperty_Search_Target(QWidget* aParent = nullptr);

    // Keeps the controller (not owned) and fills the page from the current settings.
    void SetVexaProperty(TVexaProperty& aValue);

private:
    TVexaProperty* fVexaProperty = nullptr;
};

} // namespace vexa
