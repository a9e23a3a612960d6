#include <QComboBox>
#include <QVBoxLayout>
#include <QWidget>

#include "support/KyKeyValueList.h"
#include "support/KyMemorySettingsStore.h"
#include "support/KyRegistry.h"
#include "ui/KyComboButton.h"
#include "ui/KyImageList.h"
#include "ui/KyVexaPopup.h"
#include "ui/UnitFrameControlPanel.h"
#include "ui/gallery/GalleryPages.h"

namespace
{

// The toolbar as it sits at the top of the main window (2 pixels from every edge), with the popup's menus
// on its split buttons, the first start's command options and a query in the search box.
QWidget* NewControlPanelPage()
{
    auto* window = new QWidget;
    window->setWindowTitle(QStringLiteral("ツールバー"));
    window->resize(720, 120);
    auto* images = new vexa::TKyImageList;
    auto* options = new vexa::TKyKeyValueList;
    QObject::connect(window, &QObject::destroyed, [images, options] {
        delete images;
        delete options;
    });
    auto* popup = new vexa::TVexaPopup(window);
    popup->SetImageList(images);

    auto* frame = new vexa::TFrameControlPanel(window);
    frame->SetImageList(images);
    frame->CommandOptionList = options;
    frame->SetDropDownMenus(popup->PopupSearchMode(), popup->PopupListViewStyle(), popup->PopupProperty());
    vexa::TKyMemorySettingsStore store; // nothing stored: the first start's settings
    vexa::TKyRegistry registry(store);
    if (registry.OpenKey(vexa::kKyRegistryKey, true))
        frame->RegistryLoad(registry);
    frame->SetCommandOptionWidth(140);
    frame->BtnForward()->setEnabled(false);
    frame->SetButtonImage(frame->BtnSearchMode(), vexa::kKyImageSubFolder);
    frame->BtnCommandOption()->SetIndex(3);
    frame->ESearch()->setEditText(QStringLiteral("報告書 2024"));

    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(frame);
    layout->addStretch();
    return window;
}

vexa::gallery::TGalleryPage page("controlpanel", [] {
    return NewControlPanelPage();
});

} // namespace
