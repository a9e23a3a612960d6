#pragma once

#include <QWidget>

class QListWidget;
class QListWidgetItem;

namespace vexa
{

class TKyImageList;
class TVexaProperty;

// The page "ボタン": which toolbar buttons are shown. Each check shows or hides its button at once; the
// toolbar keeps the choice. The settings button is always shown and has no row.
class TFrameProperty_Button final : public QWidget
{
public:
    explicit TFrameProperty_Button(QWidget* aParent = nullptr);

    // The main window's shared button pictures (not owned; may be null); before SetVexaProperty.
    void SetImageList(const TKyImageList* aValue) { fImageList = aValue; }
    // Keeps the controller (not owned) and fills the page from the current settings.
    void SetVexaProperty(TVexaProperty& aValue);

    QListWidget* ListView() const noexcept { return fListView; }
    QListWidgetItem* Item_Back() const noexcept { return fItem_Back; }
    QListWidgetItem* Item_Forward() const noexcept { return fItem_Forward; }
    QListWidgetItem* Item_UpperFolder() const noexcept { return fItem_UpperFolder; }
    QListWidgetItem* Item_SearchMode() const noexcept { return fItem_SearchMode; }
    QListWidgetItem* Item_ListViewStyle() const noexcept { return fItem_ListViewStyle; }
    QListWidgetItem* Item_CommandOption() const noexcept { return fItem_CommandOption; }
    QListWidgetItem* Item_Reload() const noexcept { return fItem_Reload; }
    QListWidgetItem* Item_Search() const noexcept { return fItem_Search; }

private:
    void On_ListView_Change(QListWidgetItem* aItem);

    TVexaProperty* fVexaProperty = nullptr;
    const TKyImageList* fImageList = nullptr; // not owned
    bool fNoEvent = false; // set while the page fills its rows
    QListWidget* fListView = nullptr;
    // Rows of fListView, owned by it.
    QListWidgetItem* fItem_Back = nullptr;
    QListWidgetItem* fItem_Forward = nullptr;
    QListWidgetItem* fItem_ListViewStyle = nullptr;
    QListWidgetItem* fItem_SearchMode = nullptr;
    QListWidgetItem* fItem_UpperFolder = nullptr;
    QListWidgetItem* fItem_Reload = nullptr;
    QListWidgetItem* fItem_Search = nullptr;
    QListWidgetItem* fItem_CommandOption = nullptr;
};

} // namespace vexa
