// Closing: the catalogue goes to its file (a first save asks where, proposing the user's data folder), then the
// settings are written.
#include <QCloseEvent>

#include "controller/KyVexaProperty.h"
#include "controller/KyVexaPropertyFiles.h"
#include "query/KyFileHistoryList.h"
#include "support/KyUnicode.h"
#include "ui/window/UnitMain.h"

namespace vexa
{

namespace
{

constexpr char kDefaultFileName[] = "default.vexa";
constexpr char16_t kFilter[] = u"Vexaファイル|*.vexa";

} // namespace

void TVexaFormMain::closeEvent(QCloseEvent* aEvent)
{
    if (!fClosed) {
        fClosed = true;
        Save();
        RegistrySave();
    }
    aEvent->accept();
}

void TVexaFormMain::Save()
{
    TKyFileHistoryList& files = *fVexaFileHistoryList;
    if (files.Count() > 0) {
        const std::string current = EncodeFileName(files.Strings(0));
        if (FileExists(current))
            fVexaProperty->Vexa_Save();
        else
            SaveAs(current);
        return;
    }
    const std::string folder = KyUserDataFolder(); // made when missing, so that the dialog opens in it
    SaveAs(folder.empty() ? std::string(kDefaultFileName) : folder + "/" + kDefaultFileName);
}

void TVexaFormMain::SaveAs(const std::string& aPath)
{
    TKyFileDialogRequest request;
    request.Save = true;
    request.DefaultExt = u".vexa";
    request.Filter = kFilter;
    request.InitialPath = aPath;
    std::string chosen;
    if (!fVexaProperty->OnFileDialog || !fVexaProperty->OnFileDialog(request, chosen) || chosen.empty())
        return; // cancelled: the window still closes
    fVexaFileHistoryList->AddPath(DecodeFileName(chosen));
    fVexaProperty->Vexa_Save();
}

} // namespace vexa
