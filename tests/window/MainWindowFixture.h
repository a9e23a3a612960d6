#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QString>
#include <QVariant>
#include <gtest/gtest.h>

#include "controller/KyVexaProperty.h"
#include "ui/window/UnitMain.h"

namespace vexa::testing
{

// Drives the real main window offscreen over a small tree: Japanese names and one name that is no UTF-8. Every
// test starts with no settings and no catalogue; dialogs and message boxes are answered here and recorded.
class MainWindowFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A window as the program makes it, shown, with its start-up load done; aOpenPath as given on the command line.
    std::unique_ptr<TVexaFormMain> Start(const std::string& aEndpointName = {}, const std::string& aOpenPath = {});
    // The fixture tree becomes the only search folder, then F5 scans it.
    void Scan(TVexaFormMain& aWindow);
    // aText arrives in the search box as an input method's commit, then Enter.
    void Query(TVexaFormMain& aWindow, const QString& aText);
    // The names of the list's rows, as the list shows them.
    static std::vector<QString> RowNames(TVexaFormMain& aWindow);
    // Closes the window as the user does and frees it.
    static void Close(std::unique_ptr<TVexaFormMain>& aWindow);

    static void WriteSettings(const std::vector<std::pair<QString, QVariant>>& aValues);
    static std::string SettingsFile();
    static std::string DefaultCatalogue(); // where the first save proposes the catalogue

    std::string fRoot; // the fixture tree (bytes)
    std::vector<TKyFileDialogRequest> fDialogs; // asked so far
    bool fConfirmDialogs = true; // a save dialog is confirmed with the path it proposes
    std::vector<std::u16string> fMessages; // shown so far
};

// Waits (processing events) until aDone holds; false at the time limit.
bool WaitFor(const std::function<bool()>& aDone, int aTimeoutMs = 20000);

} // namespace vexa::testing
