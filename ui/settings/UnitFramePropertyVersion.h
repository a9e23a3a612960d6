#pragma once

#include <functional>
#include <string>

#include <QString>
#include <QWidget>

#include "update/KyRelumen.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace vexa
{

class TKyVersionCheck;
struct TKyVersionCheckResult;

// The page "バージョン情報": the program's version, the check for the latest one at the address of the setting
// "UpdateURL", and the start of the updater Relumen with the package the reply named, after which the main
// window closes. The check runs on a thread of its own with its button disabled; the page only shows its outcome.
class TFrameProperty_Version final : public QWidget
{
public:
    explicit TFrameProperty_Version(QWidget* aParent = nullptr);
    ~TFrameProperty_Version() override;

    void SetValue(); // once, when the page is created
    QWidget* MainForm = nullptr; // closed after the updater started; not owned

    // Every message of the page goes here; an information box when unbound.
    std::function<void(const QString& aText)> OnMessage;
    // Where Relumen is looked for and how it is started; the running program's folder by default.
    void SetRelumenLauncher(TKyRelumenLauncher aLauncher) { fRelumenLauncher = std::move(aLauncher); }

    void BtnCheckVersionClick();
    void CBElevationClick();
    void BtnRelumenClick();
    // Whether "自動更新" starts Relumen with administrator rights (the check box "管理者権限で実行する").
    bool ElevationRequired() const noexcept { return fElevationRequired; }

    const QString& Version() const noexcept { return fVersion; }
    const QString& NewVersion() const noexcept { return fNewVersion; }
    const QString& ZipURL() const noexcept { return fZipURL; }
    QLabel* LAppName() const noexcept { return fLAppName; }
    QLabel* LVersion() const noexcept { return fLVersion; }
    QLabel* LNewVersion() const noexcept { return fLNewVersion; }
    QPushButton* BtnCheckVersion() const noexcept { return fBtnCheckVersion; }
    QPushButton* BtnRelumen() const noexcept { return fBtnRelumen; }
    QCheckBox* CBElevation() const noexcept { return fCBElevation; }
    QPlainTextEdit* MemoReleaseNote() const noexcept { return fMemoReleaseNote; }

private:
    void InitControls();
    void On_VersionCheck_Finished(const TKyVersionCheckResult& aResult);
    void ShowMessage(const QString& aText);

    QLabel* fLAppName = nullptr;
    QLabel* fLVersion = nullptr;
    QLabel* fLNewVersion = nullptr;
    QPushButton* fBtnCheckVersion = nullptr;
    QPushButton* fBtnRelumen = nullptr;
    QCheckBox* fCBElevation = nullptr;
    QPlainTextEdit* fMemoReleaseNote = nullptr;
    TKyVersionCheck* fVersionCheck = nullptr; // child

    QString fVersion; // the running program's
    QString fNewVersion; // from the last successful check; empty until then
    QString fZipURL; // from the last successful check; empty when its reply named no package
    bool fElevationRequired = true;
    TKyRelumenLauncher fRelumenLauncher;
};

} // namespace vexa
