// Copy as text, the copy of files for a file manager, and dragging entries out of the list.
#include <QAbstractItemView>
#include <QClipboard>
#include <QDrag>
#include <QGuiApplication>
#include <QMimeData>

#include "catalogue/KyFile.h"
#include "catalogue/KyFileList.h"
#include "controller/KestrinColumn.h"
#include "controller/KyFileExtNameList.h"
#include "controller/KyVexaProperty.h"
#include "platform/KyDesktopOpen.h"
#include "query/KyColumnText.h"
#include "ui/window/KyResultList.h"

namespace vexa
{

namespace
{

// Turns the catalogue's std::u16string texts into the QString that Qt's clipboard and mime calls
// take.
QString ToQString(const std::u16string& aText)
{
    return QString::fromStdU16String(aText);
}

// One line per path, each ended by LF.
QString PathLines(const std::vector<std::u16string>& aPaths)
{
    // Used for the drag's text form: paths /a and /b/c give "/a\n/b/c\n", so the last line is
    // ended too.
    QString text;
    for (const std::u16string& path : aPaths)
        text += ToQString(path) + u'\n';
    return text;
}

} // namespace

// Builds one line per entry of the selection, or of the whole result when nothing is selected;
// each line ends with LF, the last one as well.
std::u16string TKyResultList::CopyText(TCopyForm aForm)
{
    TKyFileList selected;
    GetListViewItemSelected(selected);
    // Nothing selected: the whole result, also what lies beyond the limit.
    const TKyFileList& source = selected.Count() > 0 ? selected : FileList();
    std::vector<TKySortType> columns;
    // Only the as-is form reads the layout. Columns are taken in layout order and only when
    // visible, so the copy matches the report view. Without a layout no columns are added and each
    // line is a bare LF.
    if (aForm == TCopyForm::cfAsIs && fProperty.ListViewColumn()) {
        const TKyColumnList& layout = *fProperty.ListViewColumn();
        for (std::int32_t i = 0; i < layout.Count(); ++i) {
            if (layout.ColumnItem(i).Visible())
                columns.push_back(layout.ColumnItem(i).ID);
        }
    }
    // Passed to GetColumnText so an extension column gets the name fExtNames gives, the same text
    // the view's rows show.
    const TKyExtNameFunc extName = [this](const TKyFile& aFile) {
        return fExtNames.GetExtName(aFile.Path(), aFile.Ext(), aFile.IsFolder());
    };
    std::u16string text;
    for (const TKyFile* file : source.Items()) {
        switch (aForm) {
        case TCopyForm::cfName:
            text += GetColumnText(*file, TKySortType::stName);
            break;
        case TCopyForm::cfPath:
            text += file->Path();
            break;
        case TCopyForm::cfAsIs:
            // Every column is followed by a tab, the last one too: with Name and Size visible, a
            // line reads name TAB size TAB LF.
            for (const TKySortType id : columns) {
                text += GetColumnText(*file, id, extName);
                text += u'\t';
            }
            break;
        }
        text += u'\n';
    }
    return text;
}

void TKyResultList::On_ListView_CopyAsText_Name()
{
    QGuiApplication::clipboard()->setText(ToQString(CopyText(TCopyForm::cfName)));
}

void TKyResultList::On_ListView_CopyAsText_Path()
{
    QGuiApplication::clipboard()->setText(ToQString(CopyText(TCopyForm::cfPath)));
}

void TKyResultList::On_ListView_CopyAsText_AsIs()
{
    QGuiApplication::clipboard()->setText(ToQString(CopyText(TCopyForm::cfAsIs)));
}

void TKyResultList::On_ListView_CopyFiles()
{
    // The paths go to the clipboard twice, as a list and as the LF-ended text from CopyText. Both
    // come from the same selection or, when nothing is selected, from the whole result.
    const std::u16string text = CopyText(TCopyForm::cfPath);
    TKyFileList selected;
    GetListViewItemSelected(selected);
    const TKyFileList& source = selected.Count() > 0 ? selected : FileList();
    std::vector<std::u16string> paths;
    paths.reserve(static_cast<std::size_t>(source.Count()));
    for (const TKyFile* file : source.Items())
        paths.push_back(file->Path());
    QGuiApplication::clipboard()->setMimeData(KyNewFileMimeData(paths, ToQString(text)));
}

void TKyResultList::StartDrag(QObject& aSource)
{
    const std::vector<std::u16string> paths = SelectedPaths();
    if (paths.empty())
        return;
    // The drag owns its data and is freed by Qt once the drop is over; what the target did is not examined.
    auto* drag = new QDrag(&aSource);
    drag->setMimeData(KyNewFileMimeData(paths, PathLines(paths)));
    // All three actions are offered and the target picks one. Without a handler Qt runs the drag
    // itself, with copy as the default.
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    if (OnDragExec) {
        OnDragExec(*drag, actions);
        drag->deleteLater();
    } else {
        drag->exec(actions, Qt::CopyAction);
    }
}

} // namespace vexa
