#pragma once

#include <QWidget>

class QListWidget;
class QListWidgetItem;

namespace vexa
{

class TVexaProperty;

// The page "ウィンドウ": stay on top (applied by the dialog on "OK") and hide automatically (applied at once).
class TFrameProperty_Window final : public QWidget
{
public:
    explicit TFrameProperty_Window(QWidget* aParent = nullptr);

    // Keeps the controller (not owned) and fills the page from the current settings.
    void SetVexaProperty(TVexaProperty& aValue);

    // The "常に手前に表示" check, which the dialog copies into the controller on "OK".
    bool StayOnTopChecked() const;

    QListWidget* ListView() const noexcept { return fListView; }
    QListWidgetItem* Item_StayOnTop() const noexcept { return fItem_StayOnTop; }
    QListWidgetItem* Item_HideAuto() const noexcept { return fItem_HideAuto; }

private:
    void On_ListView_Change(QListWidgetItem* aItem);

    TVexaProperty* fVexaProperty = nullptr;
    bool fNoEvent = false; // set while the page fills its rows
    QListWidget* fListView = nullptr;
    QListWidgetItem* fItem_StayOnTop = nullptr; // rows of fListView, owned by it
    QListWidgetItem* fItem_HideAuto = nullptr;
};

} // namespace vexa
