/*
 * Sets up and drives the real main window offscreen for the window tests. SetUp deletes the
 * settings file and the default catalogue, then builds a temporary tree with Japanese names and
 * one name holding the byte 0xFF; TearDown deletes the tree. Start hooks the window's file
 * dialogs, messages and yes/no questions to answer or record them in the fixture's fields, shows
 * the window and waits for its start-up load. Scan, Query, RowNames and Close then act on a window
 * made by Start. The hooks capture this fixture, so a window must be closed before the fixture
 * goes.
 */
#include "tests/window/MainWindowFixture.h"

#include <filesystem>
#include <fstream>

#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QSettings>
#include <QTest>
#include <stdlib.h>

#include "catalogue/KyVexa.h"
#include "catalogue/KyVexaBase.h"
#include "controller/KyVexaPropertyFiles.h"
#include "platform/KyQtSettingsStore.h"
#include "support/KyUnicode.h"
#include "tests/TestHome.h"
#include "ui/KyListView.h"
#include "ui/UnitFrameControlPanel.h"

namespace vexa::testing
{

// qWaitFor processes events between polls of aDone and returns false once aTimeoutMs runs out
// without it holding.
bool WaitFor(const std::function<bool()>& aDone, int aTimeoutMs)
{
    return QTest::qWaitFor(aDone, aTimeoutMs);
}

void MainWindowFixture::SetUp()
{
    // Both files are removed before the tree is made, so every test starts with no settings and no
    // catalogue; removing a file that is not there just returns false.
    std::filesystem::remove(SettingsFile());
    std::filesystem::remove(DefaultCatalogue());
    fRoot = MakeTestFolder();
    ASSERT_FALSE(fRoot.empty());
    std::filesystem::create_directories(fRoot + "/ドキュメント/写真");
    // "/bad\xff.txt" is no valid UTF-8; the bytes go to the file system as written. Each file gets
    // the one byte "x".
    for (const char* name : {"/ドキュメント/報告書.txt", "/ドキュメント/写真/夏休み.jpg", "/メモ.txt", "/bad\xff.txt"})
        std::ofstream(fRoot + name) << "x";
}

void MainWindowFixture::TearDown()
{
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing during teardown.
    std::filesystem::remove_all(fRoot, ignored);
}

std::string MainWindowFixture::SettingsFile()
{
    return TKyQtSettingsStore::DefaultFileName().toStdString();
}

std::string MainWindowFixture::DefaultCatalogue()
{
    return KyUserDataFolder() + "/default.vexa";
}

void MainWindowFixture::WriteSettings(const std::vector<std::pair<QString, QVariant>>& aValues)
{
    QSettings settings(TKyQtSettingsStore::DefaultFileName(), QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("5"));
    for (const auto& [name, value] : aValues)
        settings.setValue(name, value);
    settings.endGroup();
    // sync writes the file now, so a window started afterwards reads these values.
    settings.sync();
}

std::unique_ptr<TVexaFormMain> MainWindowFixture::Start(const std::string& aEndpointName, const std::string& aOpenPath)
{
    TVexaFormMainOptions options;
    options.EndpointName = aEndpointName;
    options.OpenPath = aOpenPath;
    // Only when VEXA_PROGRAM_DIR is set does it become the server folder; otherwise the option
    // keeps its default.
    if (const char* folder = std::getenv("VEXA_PROGRAM_DIR"))
        options.ServerFolder = folder;
    auto window = std::make_unique<TVexaFormMain>(options);
    TVexaProperty& property = window->Property();
    // Each file dialog is recorded and answered with the path it proposes; its result is
    // fConfirmDialogs, so a test sets that false to cancel.
    property.OnFileDialog = [this](const TKyFileDialogRequest& aRequest, std::string& aPath) {
        fDialogs.push_back(aRequest);
        aPath = aRequest.InitialPath;
        return fConfirmDialogs;
    };
    property.OnShowMessage = [this](const std::u16string& aText) {
        fMessages.push_back(aText);
    };
    // Every yes/no question is answered no.
    property.OnAskYesNo = [](const std::u16string&, const std::u16string&) {
        return false;
    };
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    TVexa& vexa = window->Vexa();
    EXPECT_TRUE(WaitFor([&vexa] {
        return !vexa.Loading();
    }));
    return window;
}

void MainWindowFixture::Scan(TVexaFormMain& aWindow)
{
    TVexa& vexa = aWindow.Vexa();
    // The search folders are replaced, not added to, so F5 scans only the fixture tree; fRoot's
    // bytes are decoded to text first.
    vexa.Base().RootDirs().ClearItem();
    vexa.Base().RootDirs().AddKeyValue(u"テスト", DecodeFileName(fRoot));
    QTest::keyClick(&aWindow, Qt::Key_F5);
    ASSERT_TRUE(WaitFor([&vexa] {
        // Waits until the reload has ended and found at least one file.
        return !vexa.ReLoading() && vexa.Base().Count() > 0;
    }));
}

void MainWindowFixture::Query(TVexaFormMain& aWindow, const QString& aText)
{
    QComboBox* box = aWindow.FrameControlPanel()->ESearch();
    box->setFocus();
    box->setEditText(QString());
    // The text reaches the line edit as one input-method commit, as composed Japanese input does,
    // not as key presses; the ASSERT checks it landed before Enter runs the search.
    QInputMethodEvent commit;
    commit.setCommitString(aText);
    QApplication::sendEvent(box->lineEdit(), &commit);
    ASSERT_EQ(box->currentText(), aText);
    QTest::keyClick(box, Qt::Key_Return);
}

std::vector<QString> MainWindowFixture::RowNames(TVexaFormMain& aWindow)
{
    std::vector<QString> names;
    TKyListView& list = *aWindow.ListView();
    for (int row = 0; row < list.Count(); ++row) {
        const TKyListItem* item = list.RowData(row);
        names.push_back(item ? item->Caption : QStringLiteral("<none>"));
    }
    return names;
}

void MainWindowFixture::Close(std::unique_ptr<TVexaFormMain>& aWindow)
{
    // close runs the window's own closing steps first; reset then destroys it.
    aWindow->close();
    aWindow.reset();
}

} // namespace vexa::testing
