/*
 * Builds the version page: the program name and version, the update check, the release note, and
 * the button that starts the updater. The constructor creates the version checker as a child of
 * the page and routes its finished callback to On_VersionCheck_Finished. "更新確認" stays disabled
 * from the start of a check until that callback runs, so only one check runs at a time. The update
 * button and the elevation box are enabled only while the last successful reply named a package
 * address that IsUpdatePackageAddress accepts. Once the updater has started, the main window
 * closes, and the settings dialog closes too when it is a separate window.
 */
#include "ui/settings/UnitFramePropertyVersion.h"

#include <QCheckBox>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/KestrinShell.h"
#include "update/KyUpdateAddress.h"
#include "update/KyVersionCheck.h"

namespace vexa
{

namespace
{

constexpr char16_t kAppName[] = u"Vexa5 β2 64bit";
constexpr char16_t kLocalVersion[] = u"バージョン：";
constexpr char16_t kNewVersionLabel[] = u"最新版：";
constexpr char16_t kCheckVersion[] = u"更新確認";
constexpr char16_t kRelumen[] = u"自動更新";
constexpr char16_t kElevation[] = u"管理者権限で実行する";
constexpr char16_t kElevationHint[] = u"管理者のパスワードを確かめてから起動します（pkexec）";
constexpr char16_t kReleaseNote[] = u"リリースノート：";
// Pixel sizes of the program name's font and of the release note's font.
constexpr int kAppNamePixels = 21;
constexpr int kMemoPixels = 16;

QString Text(std::u16string_view aText)
{
    // fromStdU16String takes a std::u16string, so the view is copied into one.
    return QString::fromStdU16String(std::u16string(aText));
}

} // namespace

TFrameProperty_Version::TFrameProperty_Version(QWidget* aParent)
    : QWidget(aParent)
    , fVersionCheck(new TKyVersionCheck(kKyVersionCheckTimeLimit, this))
{
    InitControls();
    fVersionCheck->OnFinished = [this](const TKyVersionCheckResult& aResult) {
        On_VersionCheck_Finished(aResult);
    };
}

TFrameProperty_Version::~TFrameProperty_Version() = default;

void TFrameProperty_Version::InitControls()
{
    auto* layout = new QVBoxLayout(this);

    fLAppName = new QLabel(this);
    QFont appNameFont = fLAppName->font();
    appNameFont.setPixelSize(kAppNamePixels);
    fLAppName->setFont(appNameFont);
    layout->addWidget(fLAppName);

    auto* versions = new QGridLayout;
    versions->addWidget(new QLabel(Text(kLocalVersion), this), 0, 0);
    fLVersion = new QLabel(this);
    fLVersion->setTextInteractionFlags(Qt::TextSelectableByMouse);
    versions->addWidget(fLVersion, 0, 1);
    versions->addWidget(new QLabel(Text(kNewVersionLabel), this), 1, 0);
    // Shows kKyUnknownVersion until a check succeeds.
    fLNewVersion = new QLabel(Text(kKyUnknownVersion), this);
    fLNewVersion->setTextFormat(Qt::PlainText); // the server's text, shown as it stands
    fLNewVersion->setTextInteractionFlags(Qt::TextSelectableByMouse);
    versions->addWidget(fLNewVersion, 1, 1);
    versions->setColumnStretch(1, 1);
    layout->addLayout(versions);

    auto* buttons = new QHBoxLayout;
    fBtnCheckVersion = new QPushButton(Text(kCheckVersion), this);
    connect(fBtnCheckVersion, &QPushButton::clicked, this, [this] {
        BtnCheckVersionClick();
    });
    buttons->addWidget(fBtnCheckVersion);
    fBtnRelumen = new QPushButton(Text(kRelumen), this);
    // Stays disabled until a check returns a usable package address.
    fBtnRelumen->setEnabled(false);
    connect(fBtnRelumen, &QPushButton::clicked, this, [this] {
        BtnRelumenClick();
    });
    buttons->addWidget(fBtnRelumen);
    fCBElevation = new QCheckBox(Text(kElevation), this);
    // Checked, to match fElevationRequired's default of true.
    fCBElevation->setChecked(true);
    fCBElevation->setEnabled(false);
    connect(fCBElevation, &QCheckBox::clicked, this, [this] {
        CBElevationClick();
    });
    buttons->addWidget(fCBElevation);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    layout->addWidget(new QLabel(Text(kReleaseNote), this));
    fMemoReleaseNote = new QPlainTextEdit(this);
    fMemoReleaseNote->setReadOnly(true);
    fMemoReleaseNote->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette memoPalette = fMemoReleaseNote->palette();
    // The read-only note gets the window's colour as its background.
    memoPalette.setColor(QPalette::Base, memoPalette.color(QPalette::Window));
    fMemoReleaseNote->setPalette(memoPalette);
    QFont memoFont = fMemoReleaseNote->font();
    // The Japanese Windows face where it is installed, else the desktop's Japanese gothic faces.
    memoFont.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"),
                          QStringLiteral("MS PGothic"),
                          QStringLiteral("IPAPGothic"),
                          QStringLiteral("Noto Sans CJK JP"),
                          memoFont.family()});
    memoFont.setPixelSize(kMemoPixels);
    fMemoReleaseNote->setFont(memoFont);
    layout->addWidget(fMemoReleaseNote, 1);

    // Brings fElevationRequired, the tooltip and the icon in line with the box's starting state.
    CBElevationClick();
}

void TFrameProperty_Version::SetValue()
{
    fLAppName->setText(Text(kAppName));
    // The version is read from the running program's own executable.
    fVersion = Text(GetVerInfo(u"/proc/self/exe", u"FileVersion"));
    fLVersion->setText(fVersion);
}

void TFrameProperty_Version::BtnCheckVersionClick()
{
    // Re-enabled in On_VersionCheck_Finished, whatever the outcome.
    fBtnCheckVersion->setEnabled(false);
    fVersionCheck->Start(ReadUpdateUrl());
}

void TFrameProperty_Version::On_VersionCheck_Finished(const TKyVersionCheckResult& aResult)
{
    // On failure fNewVersion and fZipURL keep the values of the last successful check, so the
    // label and the update button keep showing that result.
    if (aResult.Succeeded) {
        fNewVersion = Text(aResult.Reply.NewVersion);
        fZipURL = Text(aResult.Reply.ZipURL);
        fMemoReleaseNote->setPlainText(Text(aResult.ReleaseNoteText)); // already cut to a size shown at once
    } else {
        ShowMessage(Text(aResult.Message));
    }
    fLNewVersion->setText(fNewVersion);
    fBtnCheckVersion->setEnabled(true);
    // Only an https package is handed to the updater; a reply naming another keeps the update off.
    const bool canUpdate = IsUpdatePackageAddress(fZipURL.toStdU16String());
    fBtnRelumen->setEnabled(canUpdate);
    fCBElevation->setEnabled(canUpdate);
}

void TFrameProperty_Version::CBElevationClick()
{
    fElevationRequired = fCBElevation->isChecked();
    // Linux has no shield mark: the button names the elevation in its tooltip and shows the theme's lock.
    fBtnRelumen->setToolTip(fElevationRequired ? Text(kElevationHint) : QString());
    fBtnRelumen->setIcon(fElevationRequired ? QIcon::fromTheme(QStringLiteral("security-high")) : QIcon());
}

void TFrameProperty_Version::BtnRelumenClick()
{
    // When the updater is missing or fails to start, the message is shown and the program stays
    // open.
    switch (fRelumenLauncher.Start(fZipURL, fElevationRequired)) {
    case TKyRelumenStart::rsMissing:
        ShowMessage(Text(kKyRelumenMissing));
        return;
    case TKyRelumenStart::rsFailed:
        ShowMessage(Text(kKyRelumenFailed));
        return;
    case TKyRelumenStart::rsStarted:
        break;
    }
    // Without a bound main form the program keeps running after the updater started.
    if (!MainForm)
        return;
    MainForm->close();
    // The settings dialog around this page would keep the program running once its window has closed.
    QWidget* dialog = window();
    // The dialog is closed only when it is a separate window and the main form really closed;
    // close() can be refused.
    if (dialog != MainForm && !MainForm->isVisible())
        dialog->close();
}

void TFrameProperty_Version::ShowMessage(const QString& aText)
{
    // A bound OnMessage takes every message; otherwise an information box titled with the window's
    // title shows it.
    if (OnMessage) {
        OnMessage(aText);
        return;
    }
    QMessageBox::information(this, window()->windowTitle(), aText);
}

} // namespace vexa
