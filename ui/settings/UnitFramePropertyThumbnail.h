#pragma once

#include <cstdint>

#include <QWidget>

#include "ui/settings/KyElidedLabel.h"

class QCheckBox;
class QPushButton;

namespace vexa
{

class TVexaProperty;

// The page "サムネイル": the thumbnail size and the cache file. Changes go to the controller and its thumbnail
// client at once; the page then shows their state. Without a thumbnail client (its channel could not be opened)
// only the size can be changed.
class TFrameProperty_Thumbnail final : public QWidget
{
public:
    explicit TFrameProperty_Thumbnail(QWidget* aParent = nullptr);

    // Keeps the controller (not owned) and fills the page from the current settings.
    void SetVexaProperty(TVexaProperty& aValue);
    // The size of the large icons, and the thumbnail client's cache switch and file.
    void SetValue();

    QLabel* LChangeThumbnailSize() const noexcept { return fLChangeThumbnailSize; }
    QPushButton* BtnChangeThumbnailSize() const noexcept { return fBtnChangeThumbnailSize; }
    QCheckBox* CBThumbnailSave() const noexcept { return fCBThumbnailSave; }
    QLabel* LPath() const noexcept { return fLPath; }
    QPushButton* Button1() const noexcept { return fButton1; } // "新規保存"

private:
    void On_BtnChangeThumbnailSize_Click();
    void On_CBThumbnailSave_Click(bool aChecked);
    void On_Button1_Click();
    std::int32_t ThumbnailWidth() const;
    std::int32_t ThumbnailHeight() const;

    TVexaProperty* fVexaProperty = nullptr;
    bool fNoEvent = false; // set while the page fills its controls
    QLabel* fLChangeThumbnailSize = nullptr; // the controls are owned by the page
    QPushButton* fBtnChangeThumbnailSize = nullptr;
    QCheckBox* fCBThumbnailSave = nullptr;
    TKyElidedLabel* fLPath = nullptr;
    QPushButton* fButton1 = nullptr;
};

} // namespace vexa
