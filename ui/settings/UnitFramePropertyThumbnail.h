#pragma once

#include <QWidget>

namespace vexa
{

class TVexaProperty;

// The page "サムネイル": the thumbnail size and the cache file.
class TFrameProperty_Thumbnail final : public QWidget
{
public:
    explicit TFrameProperty_Thumbnail(QWidget* aParent = nullptr);

    // Keeps the controller (not owned) and fills the page from the current settings.
    void SetVexaProperty(TVexaProperty& aValue);

private:
    TVexaProperty* fVexaProperty = nullptr;
};

} // namespace vexa
