#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPoint;

namespace vexa
{

class TKyColumnItem;
class TVexaProperty;

// The page "リスト": which result columns are shown and in which order (rows are reordered by drag and drop),
// whether a double-clicked folder is browsed here, and the limit on the number of results. Every change is
// applied at once; the controller and the column list keep the values. The name column is always shown and
// always first, so it has no row.
class TFrameProperty_Column final : public QWidget
{
public:
    explicit TFrameProperty_Column(QWidget* aParent = nullptr);

    // Keeps the controller (not owned) and fills the page from the current settings.
    void SetVexaProperty(TVexaProperty& aValue);

    // Moves the selected row before or after the row under aPos (in the list's viewport), as a drop there does.
    void LVColumnDragDrop(const QPoint& aPos);

    QListWidget* LVColumn() const noexcept { return fLVColumn; }
    QCheckBox* CBShowFolderInternal() const noexcept { return fCBShowFolderInternal; }
    QCheckBox* CBMultiSelectLimit() const noexcept { return fCBMultiSelectLimit; }
    QLineEdit* EMultiSelectLimitCount() const noexcept { return fEMultiSelectLimitCount; }

protected:
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
    void InitControls();
    void On_LVColumn_Change(int aRow);
    void On_CBShowFolderInternal_Click();
    void On_CBMultiSelectLimit_Click();
    void EMultiSelectLimitCountExit();
    TKyColumnItem* RowColumn(int aRow) const;
    void KeepHeaderWidths();
    void ApplyColumns();

    TVexaProperty* fVexaProperty = nullptr;
    bool fNoEvent = false; // set while the page fills its controls or moves a row
    QListWidget* fLVColumn = nullptr;
    QCheckBox* fCBShowFolderInternal = nullptr;
    QCheckBox* fCBMultiSelectLimit = nullptr;
    QLineEdit* fEMultiSelectLimitCount = nullptr;
};

} // namespace vexa
