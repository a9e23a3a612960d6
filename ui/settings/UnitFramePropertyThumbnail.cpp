/*
 * Builds the thumbnail settings page: a group holding the size label with its change button, the
 * cache switch, and the cache path with its "新規保存" button. Each handler passes the user's action
 * to the controller or its thumbnail client and then calls SetValue, so the page shows the state
 * those objects actually hold rather than what was clicked. fNoEvent is raised while SetValue
 * writes the controls, so the check box's toggled signal does not write back into the client.
 * Until SetVexaProperty is called, every handler returns without effect and the page shows
 * defaults.
 */
#include "ui/settings/UnitFramePropertyThumbnail.h"

#include <string>

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "controller/KyVexaProperty.h"
#include "controller/KyVexaPropertyFiles.h"
#include "support/KyUnicode.h"
#include "thumbnails/KyImageListIcon.h"
#include "thumbnails/KyThumbnailDB.h"
#include "ui/settings/KyElidedLabel.h"

namespace vexa
{
namespace
{

// The page's label texts, kept as UTF-8 literals and turned into QString by Text.
struct TThumbnailTexts {
    const char* Group = "サムネイル";
    const char* SizeWidth = "サイズ:横";
    const char* SizeHeight = "ピクセル　縦："; // the space is an ideographic one
    const char* Pixels = "ピクセル";
    const char* Change = "変更";
    const char* Save = "サムネイルをキャッシュファイルに保存する";
    const char* Path = "パス：";
    const char* NewFile = "新規保存";
};
constexpr TThumbnailTexts kTexts;

QString Text(const char* aText)
{
    return QString::fromUtf8(aText);
}

} // namespace

TFrameProperty_Thumbnail::TFrameProperty_Thumbnail(QWidget* aParent)
    : QWidget(aParent)
{
    auto* group = new QGroupBox(Text(kTexts.Group), this);

    fLChangeThumbnailSize = new QLabel(group);
    fBtnChangeThumbnailSize = new QPushButton(Text(kTexts.Change), group);
    auto* size = new QHBoxLayout;
    size->addWidget(fLChangeThumbnailSize, 1);
    size->addWidget(fBtnChangeThumbnailSize);

    fCBThumbnailSave = new QCheckBox(Text(kTexts.Save), group);

    fLPath = new TKyElidedLabel(group);
    fButton1 = new QPushButton(Text(kTexts.NewFile), group);
    auto* path = new QHBoxLayout;
    path->addWidget(fLPath, 1);
    path->addWidget(fButton1);

    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addLayout(size);
    groupLayout->addWidget(fCBThumbnailSave);
    groupLayout->addLayout(path);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addStretch(1);

    connect(fBtnChangeThumbnailSize, &QPushButton::clicked, this, [this] {
        On_BtnChangeThumbnailSize_Click();
    });
    connect(fCBThumbnailSave, &QCheckBox::toggled, this, [this](bool aChecked) {
        On_CBThumbnailSave_Click(aChecked);
    });
    connect(fButton1, &QPushButton::clicked, this, [this] {
        On_Button1_Click();
    });
}

void TFrameProperty_Thumbnail::SetVexaProperty(TVexaProperty& aValue)
{
    fVexaProperty = &aValue;
    SetValue();
}

// Falls back to kDefaultLargeIconSide when there is no controller yet or it has no large icon
// list; ThumbnailHeight does the same.
std::int32_t TFrameProperty_Thumbnail::ThumbnailWidth() const
{
    const TKyImageListIcon* icons = fVexaProperty ? fVexaProperty->ImageList_LargeIcon : nullptr;
    return icons ? icons->Width() : TVexaProperty::kDefaultLargeIconSide;
}

std::int32_t TFrameProperty_Thumbnail::ThumbnailHeight() const
{
    const TKyImageListIcon* icons = fVexaProperty ? fVexaProperty->ImageList_LargeIcon : nullptr;
    return icons ? icons->Height() : TVexaProperty::kDefaultLargeIconSide;
}

void TFrameProperty_Thumbnail::SetValue()
{
    fNoEvent = true;
    fLChangeThumbnailSize->setText(Text(kTexts.SizeWidth) + QString::number(ThumbnailWidth()) + Text(kTexts.SizeHeight)
                                   + QString::number(ThumbnailHeight()) + Text(kTexts.Pixels));
    const TKyThumbnailDB* client = fVexaProperty ? fVexaProperty->ThumbnailDB() : nullptr;
    fCBThumbnailSave->setChecked(client && client->DBSave());
    const std::u16string path = client ? DecodeFileName(client->Path()) : std::u16string();
    fLPath->SetPathText(Text(kTexts.Path) + QString::fromUtf16(path.data(), static_cast<qsizetype>(path.size())));
    fCBThumbnailSave->setEnabled(client != nullptr);
    // "新規保存" needs both a client and a save dialog bound on the controller.
    fButton1->setEnabled(client != nullptr && fVexaProperty->ThumbnailSaveDialog != nullptr);
    fNoEvent = false;
}

void TFrameProperty_Thumbnail::On_BtnChangeThumbnailSize_Click()
{
    if (!fVexaProperty)
        return;
    fVexaProperty->ShowChangeIconSize();
    // Re-reads the size, since the dialog may have changed the icon lists.
    SetValue();
}

void TFrameProperty_Thumbnail::On_CBThumbnailSave_Click(bool aChecked)
{
    // Drops the toggle raised by SetValue's own setChecked, and any toggle made before a
    // controller or client exists.
    if (fNoEvent || !fVexaProperty)
        return;
    TKyThumbnailDB* client = fVexaProperty->ThumbnailDB();
    if (!client)
        return;
    // The switch is set before the cache is opened, so a failed open below has something to turn
    // back off.
    client->SetDBSave(aChecked);
    if (aChecked) {
        const std::string path = client->Path();
        // Without a cache file on disk the user is asked where to save one; with one, it is opened
        // at the current thumbnail size.
        if (!FileExists(path)) {
            static_cast<void>(fVexaProperty->SaveThumbnailCacheAs(false));
        } else if (!client->SetDB(path, ThumbnailWidth(), ThumbnailHeight())) {
            // A switch left on without a cache would claim thumbnails are kept when none are.
            client->SetDBSave(false);
            if (fVexaProperty->OnShowMessage)
                fVexaProperty->OnShowMessage(ThumbnailCacheError(path, client->DBError()));
        }
    }
    // Shows the switch as the client now holds it, so an open that failed unchecks the box again.
    SetValue();
}

void TFrameProperty_Thumbnail::On_Button1_Click()
{
    if (!fVexaProperty || !fVexaProperty->ThumbnailDB())
        return;
    // Read before SetDBSave(true) overwrites it, so SaveThumbnailCacheAs is given the switch as it
    // stood before the click.
    const bool previous = fVexaProperty->ThumbnailDB()->DBSave();
    fVexaProperty->ThumbnailDB()->SetDBSave(true);
    static_cast<void>(fVexaProperty->SaveThumbnailCacheAs(previous));
    SetValue();
}

} // namespace vexa
