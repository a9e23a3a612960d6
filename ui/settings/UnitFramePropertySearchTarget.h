#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vexa
{

class TVexaBase;
class TVexaProperty;

// aPath made absolute (against aCurrentFolder when relative) with "." and ".." parts resolved by their text and
// doubled or trailing delimiters dropped ("/" stays "/"): a search folder is stored, and compared, in this form.
// Empty when aPath is empty or relative to an empty aCurrentFolder.
std::u16string NormalizeFolderPath(std::u16string_view aPath, std::u16string_view aCurrentFolder);

// The name a new search folder aPath gets: the root of a mounted file system is named by its label followed by
// the folder in parentheses, or by the folder itself when the file system has no label; "/" by "/"; any other
// folder by its last component.
std::u16string SearchFolderName(std::u16string_view aPath, bool aMountRoot, std::u16string_view aLabel);

// The page "対象フォルダ": the catalogue's search folders and matching conditions. Every change goes straight
// into the current catalogue and takes effect from its next scan.
class TFrameProperty_Search_Target final : public QWidget
{
public:
    explicit TFrameProperty_Search_Target(QWidget* aParent = nullptr);

    // Keeps the controller (not owned) and fills the page from the current settings.
    void SetVexaProperty(TVexaProperty& aValue);

    // Asks the user for a folder; true with its path. The desktop's folder chooser unless replaced.
    std::function<bool(std::u16string& aDirectory)> OnSelectDirectory;

    QLabel* Label1 = nullptr; // the red note
    QLabel* LVexaFileName = nullptr;
    QLabel* LVexaLastUpdate = nullptr;
    QTreeWidget* LVSearchFolder = nullptr;
    QPushButton* BtnAddFolder = nullptr;
    QPushButton* BtnDeleteFolder = nullptr;
    QCheckBox* CVexaIgnoreZenHan = nullptr;
    QCheckBox* CVexaIgnoreBigSmall = nullptr;
    QCheckBox* CVexaIncludeExtension = nullptr;
    QCheckBox* CVexaFileLimitation = nullptr;
    QLineEdit* EVexaFileLimitationCount = nullptr;

private:
    TVexaBase* Base() const; // the current catalogue; it is replaced whole by a scan or a load
    void SetValue();
    void SetSearchFolders();
    void BtnAddFolderClick();
    void BtnDeleteFolderClick();
    void On_LVSearchFolder_Change(QTreeWidgetItem* aItem, int aColumn);
    void LVSearchFolderItemChecked(int aRow, bool aChecked);
    void LVSearchFolderEdited(int aRow, const std::u16string& aText);
    void CVexaClick();
    void EVexaFileLimitationCountExit();
    void MarkChanged(); // the close saves the catalogue, and with it this page's settings

    TVexaProperty* fVexaProperty = nullptr; // not owned
    bool fNoEvent = false; // while the page fills its own controls
};

} // namespace vexa
