/*
 * Lays out the window's toolbar row. A left panel holds navigation and split buttons placed by
 * hand, a splitter holds the command-option button and the editable search box, and a right panel
 * holds the search, reload and property buttons. Hidden buttons are skipped, and each panel
 * shrinks to what is shown. RegistryLoad restores the buttons' visibility, the option button's
 * width and the option list, and RegistrySave writes them back. The option button lists "すべて", the
 * visible options and "追加...", which saves the search text as a new named option. Key presses in
 * the search box reach OnSearchKeyDown first.
 */
#include "ui/UnitFrameControlPanel.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QSplitter>
#include <QToolButton>
#include <QVariant>

#include "support/KyKeyValueList.h"
#include "support/KyRegistry.h"
#include "support/KyStream.h"
#include "ui/KyComboButton.h"
#include "ui/KyImageList.h"
#include "ui/KyVexaPopup.h"

namespace vexa
{

namespace
{

// The texts the user sees.
namespace text
{
constexpr const char* HintBack = "戻る(Ctrl+B)";
constexpr const char* HintForward = "進む(Alt+→)";
constexpr const char* HintUpperFolder = "上のフォルダへ移動(Ctrl+U)";
constexpr const char* HintSearch = "検索(Ctrl+F)";
constexpr const char* HintReload = "更新(Ctrl+R)";
constexpr const char* HintProperty = "プロパティ(Ctrl+P)";
constexpr const char* All = "すべて";
constexpr const char* Add = "追加...";
constexpr const char* CommandEmpty = "コマンドが空白です。";
constexpr const char* NameTitle = "表示名を入力して下さい。";
constexpr const char* NamePrompt = "表示名";
constexpr const char* NamePreset = "名称未設定";
constexpr const char* MessageTitle = "Vexa";
} // namespace text

// The options a first start offers: (name, query fragment).
constexpr std::array<std::pair<const char16_t*, const char16_t*>, 3> kDefaultCommandOptions = {{
    {u"フォルダ", u"/k \\folder"},
    {u"ファイル", u"/k \\file"},
    {u"MS Office", u"/k .doc .ppt .xls"},
}};

constexpr const char* kImageIndexProperty = "kyImageIndex";

// Uses the string's length, so text with embedded null characters is kept whole.
QString FromUtf16(const std::u16string& aText)
{
    return QString::fromUtf16(aText.data(), static_cast<qsizetype>(aText.size()));
}

// QString holds UTF-16 code units of the same width as char16_t, so the buffer is copied unit for
// unit, by its size.
std::u16string ToUtf16(const QString& aText)
{
    return std::u16string(reinterpret_cast<const char16_t*>(aText.utf16()), static_cast<std::size_t>(aText.size()));
}

} // namespace

// Children are created in row order. SetPanel at the end places the buttons using the final row
// height, which depends on the search box.
TFrameControlPanel::TFrameControlPanel(QWidget* aParent)
    : QWidget(aParent)
{
    fPanelLeftButtons = new QWidget(this);
    fBtnBack = NewButton(fPanelLeftButtons, ButtonWidth, kKyImageBack, text::HintBack);
    fBtnForward = NewButton(fPanelLeftButtons, ButtonWidth, kKyImageForward, text::HintForward);
    fBtnUpperFolder = NewButton(fPanelLeftButtons, ButtonWidth, kKyImageUpperFolder, text::HintUpperFolder);
    fBtnSearchMode = NewButton(fPanelLeftButtons, SplitButtonWidth, kKyImageSearchAll, nullptr);
    fBtnListViewStyle = NewButton(fPanelLeftButtons, SplitButtonWidth, kKyImageReport, nullptr);

    fSplitterSearch = new QSplitter(Qt::Horizontal, this);
    fSplitterSearch->setOpaqueResize(true);
    // Neither pane can be dragged below its minimum width, which is CommandOptionMinWidth for
    // both.
    fSplitterSearch->setChildrenCollapsible(false);
    fBtnCommandOption = new TKyComboButton(fSplitterSearch);
    fBtnCommandOption->setFocusPolicy(Qt::NoFocus);
    fBtnCommandOption->setAutoRaise(true);
    fBtnCommandOption->setMinimumWidth(CommandOptionMinWidth);
    // a tool button is fixed to its size hint; this one is as wide as the splitter makes it
    fBtnCommandOption->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    fESearch = new QComboBox(fSplitterSearch);
    fESearch->setEditable(true);
    fESearch->setInsertPolicy(QComboBox::NoInsert);
    fESearch->setMinimumWidth(CommandOptionMinWidth);
    fESearch->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    fSplitterSearch->addWidget(fBtnCommandOption);
    fSplitterSearch->addWidget(fESearch);
    // Extra width from a resize goes to the search box, so the option button keeps its width.
    fSplitterSearch->setStretchFactor(0, 0);
    fSplitterSearch->setStretchFactor(1, 1);
    // the box's line edit hands its focus to the box, so keys reach the box first
    fESearch->installEventFilter(this);

    fPanelRightButtons = new QWidget(this);
    fBtnSearch = NewButton(fPanelRightButtons, ButtonWidth, kKyImageSearch, text::HintSearch);
    fBtnReload = NewButton(fPanelRightButtons, ButtonWidth, kKyImageReload, text::HintReload);
    fBtnProperty = NewButton(fPanelRightButtons, SplitButtonWidth, kKyImageProperty, text::HintProperty);

    // MenuButtonPopup gives each of the three buttons an arrow that opens the menu set by
    // SetDropDownMenus.
    for (QToolButton* button : {fBtnSearchMode, fBtnListViewStyle, fBtnProperty})
        button->setPopupMode(QToolButton::MenuButtonPopup);
    // the main part of these two opens the same menu as the arrow
    connect(fBtnSearchMode, &QToolButton::clicked, fBtnSearchMode, &QToolButton::showMenu);
    connect(fBtnListViewStyle, &QToolButton::clicked, fBtnListViewStyle, &QToolButton::showMenu);
    // Every change of the option button goes through On_BtnCommandOption_Change, which fNoEvent
    // can silence.
    fBtnCommandOption->OnChange = [this](QObject* aSender) {
        On_BtnCommandOption_Change(aSender);
    };
    // A hidden first pane reports width 0, so the width is recorded only while the button is
    // shown. value(0, ...) keeps the old width if sizes() is empty.
    connect(fSplitterSearch, &QSplitter::splitterMoved, this, [this] {
        if (!fBtnCommandOption->isHidden())
            fCommandOptionWidth = fSplitterSearch->sizes().value(0, fCommandOptionWidth);
    });

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(fPanelLeftButtons);
    layout->addWidget(fSplitterSearch, 1);
    layout->addSpacing(2);
    layout->addWidget(fPanelRightButtons);
    setFixedHeight(RowHeight());
    SetCommandOptionWidth(fCommandOptionWidth);
    SetPanel();
}

// The panels have no layout. The width given by resize here is what SetPanelLeft and SetPanelRight
// read back to place each button.
QToolButton* TFrameControlPanel::NewButton(QWidget* aPanel, int aWidth, std::int32_t aImageIndex, const char* aHint)
{
    auto* button = new QToolButton(aPanel);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRaise(true);
    button->setIconSize(QSize(TKyImageList::Size, TKyImageList::Size));
    button->resize(aWidth, RowHeight());
    if (aHint)
        button->setToolTip(QString::fromUtf8(aHint));
    SetButtonImage(button, aImageIndex);
    return button;
}

// Returns at least FrameHeight, and more when the search box's size hint is taller, so the box is
// never squeezed.
int TFrameControlPanel::RowHeight() const
{
    return fESearch ? std::max(FrameHeight, fESearch->sizeHint().height()) : FrameHeight;
}

// Applies each button's stored picture position again from the new list. A null list clears the
// icons but keeps the positions.
void TFrameControlPanel::SetImageList(const TKyImageList* aImageList)
{
    fImageList = aImageList;
    for (QToolButton* button : {fBtnBack,
                                fBtnForward,
                                fBtnUpperFolder,
                                fBtnSearchMode,
                                fBtnListViewStyle,
                                fBtnSearch,
                                fBtnReload,
                                fBtnProperty})
        SetButtonImage(button, ButtonImage(button));
    fBtnCommandOption->SetImageList(aImageList);
}

void TFrameControlPanel::SetButtonImage(QAbstractButton* aButton, std::int32_t aIndex)
{
    aButton->setProperty(kImageIndexProperty, aIndex);
    aButton->setIcon(fImageList ? fImageList->Icon(aIndex) : QIcon());
}

std::int32_t TFrameControlPanel::ButtonImage(const QAbstractButton* aButton)
{
    const QVariant index = aButton->property(kImageIndexProperty);
    return index.isValid() ? index.toInt() : -1;
}

// QToolButton::setMenu does not take ownership, so the menus stay with their caller.
void TFrameControlPanel::SetDropDownMenus(QMenu* aSearchMode, QMenu* aListViewStyle, QMenu* aProperty)
{
    fBtnSearchMode->setMenu(aSearchMode);
    fBtnListViewStyle->setMenu(aListViewStyle);
    fBtnProperty->setMenu(aProperty);
}

void TFrameControlPanel::SetPanel()
{
    // The splitter's handle goes with the option button: QSplitter hides the handle of a hidden first pane.
    SetPanelLeft();
    SetPanelRight();
}

// Visible buttons are packed from x = 0 in this order, and the panel is sized to their total. For
// example, with Back and Forward hidden, it is ButtonWidth + 2 × SplitButtonWidth wide. With no
// button shown, it is EmptyPanelWidth wide.
void TFrameControlPanel::SetPanelLeft()
{
    int left = 0;
    for (QToolButton* button : {fBtnBack, fBtnForward, fBtnUpperFolder, fBtnSearchMode, fBtnListViewStyle}) {
        if (button->isHidden())
            continue;
        button->setGeometry(left, 0, button->width(), RowHeight());
        left += button->width();
    }
    fPanelLeftButtons->setFixedSize(left > 0 ? left : EmptyPanelWidth, RowHeight());
}

void TFrameControlPanel::SetPanelRight()
{
    // The property button has no visibility setting. It is always placed last and always counted
    // in the panel's width.
    int left = 0;
    for (QToolButton* button : {fBtnSearch, fBtnReload}) {
        if (button->isHidden())
            continue;
        button->setGeometry(left, 0, button->width(), RowHeight());
        left += button->width();
    }
    fBtnProperty->setGeometry(left, 0, fBtnProperty->width(), RowHeight());
    fPanelRightButtons->setFixedSize(left + fBtnProperty->width(), RowHeight());
}

// Example: on a screen 1920 pixels wide, the width is held between CommandOptionMinWidth and 1920
// − CommandOptionMinWidth. The search box gets the rest of the splitter, but never less than
// CommandOptionMinWidth.
void TFrameControlPanel::SetCommandOptionWidth(int aWidth)
{
    // A damaged stored width would push the search box out of the window and be saved back: the button gets at
    // most what the screen shows beside the box's smallest width.
    const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
    const int widest = shown
        ? std::max(CommandOptionMinWidth, shown->availableGeometry().width() - CommandOptionMinWidth)
        : CommandOptionMinWidth;
    fCommandOptionWidth = std::clamp(aWidth, CommandOptionMinWidth, widest);
    fBtnCommandOption->resize(fCommandOptionWidth, fBtnCommandOption->height());
    const int rest = std::max(fSplitterSearch->width() - fCommandOptionWidth, CommandOptionMinWidth);
    fSplitterSearch->setSizes({fCommandOptionWidth, rest});
}

void TFrameControlPanel::SetCommandOptionList()
{
    // fNoEvent keeps the clearing, adding and SetIndex(0) below from reaching
    // On_BtnCommandOption_Change. A rebuild therefore neither raises OnCommandOptionChanged nor
    // opens the add dialog.
    fNoEvent = true;
    fBtnCommandOption->ClearItem();
    // Position 0 is "すべて", positions 1..n are the visible options in list order, and the last
    // position is "追加...". CommandOption relies on this order.
    fBtnCommandOption->Add(QString::fromUtf8(text::All), kKyImageCommandOption);
    if (CommandOptionList) {
        for (int item = 0; item < CommandOptionList->Count(); ++item) {
            if (CommandOptionList->KeyValueItem(item).Visible)
                fBtnCommandOption->Add(FromUtf16(CommandOptionList->Keys(item)), kKyImageCommandOption);
        }
    }
    fBtnCommandOption->Add(QString::fromUtf8(text::Add), kKyImageAdd);
    fBtnCommandOption->SetIndex(0);
    fNoEvent = false;
}

// Maps the button's position back to the list by counting visible entries. With entries A
// (visible), B (hidden) and C (visible), position 2 gives C's value. Position 0, a hidden button
// or no list gives an empty string.
std::u16string TFrameControlPanel::CommandOption() const
{
    const int chosen = fBtnCommandOption->Index();
    if (!CommandOptionList || fBtnCommandOption->isHidden() || chosen <= 0)
        return {};
    int visible = 0; // visible items passed so far
    for (int item = 0; item < CommandOptionList->Count(); ++item) {
        if (CommandOptionList->KeyValueItem(item).Visible && ++visible == chosen)
            return CommandOptionList->Values(item);
    }
    return {}; // "追加..."
}

void TFrameControlPanel::On_BtnCommandOption_Change(QObject* aSender)
{
    if (fNoEvent)
        return;
    // Any position before the last is a real option.
    if (fBtnCommandOption->Index() < fBtnCommandOption->GetCount() - 1) {
        if (OnCommandOptionChanged)
            OnCommandOptionChanged(aSender);
        return;
    }
    AddCommandOption();
}

// Every way out without a new option resets the button to "すべて", so it never rests on "追加...".
void TFrameControlPanel::AddCommandOption()
{
    if (!CommandOptionList) {
        fBtnCommandOption->SetIndex(0);
        return;
    }
    // Boxes parented here stay above the main window even while that one stays on top.
    const QString command = fESearch->currentText();
    if (command.isEmpty()) {
        QMessageBox::information(this, QString::fromUtf8(text::MessageTitle), QString::fromUtf8(text::CommandEmpty));
        fBtnCommandOption->SetIndex(0);
        return;
    }
    bool accepted = false;
    const QString name = QInputDialog::getText(this,
                                               QString::fromUtf8(text::NameTitle),
                                               QString::fromUtf8(text::NamePrompt),
                                               QLineEdit::Normal,
                                               QString::fromUtf8(text::NamePreset),
                                               &accepted);
    if (!accepted) {
        fBtnCommandOption->SetIndex(0);
        return;
    }
    // The search text becomes the value and the dialog's text becomes the key, and the entry is
    // added as visible.
    CommandOptionList->AddKeyValue(ToUtf16(name), ToUtf16(command), true);
    // The rebuild resets the selection to "すべて". The next line then selects the entry just before
    // "追加...".
    SetCommandOptionList();
    fBtnCommandOption->SetIndex(fBtnCommandOption->GetCount() - 2);
    // The text now lives in the option, so the box is emptied.
    fESearch->setEditText(QString());
}

void TFrameControlPanel::Update_ListViewStyle(std::int32_t aListViewStyle)
{
    if (aListViewStyle == kKyListViewStyleIcon)
        SetButtonImage(fBtnListViewStyle, kKyImageThumbnail);
    else if (aListViewStyle == kKyListViewStyleReport)
        SetButtonImage(fBtnListViewStyle, kKyImageReport);
}

void TFrameControlPanel::RegistryLoad(TKyRegistry& aReg)
{
    // Each key's default is the button's current visibility, so a missing key leaves the button as
    // it was built.
    const std::array<std::pair<const char16_t*, QWidget*>, 8> shown = {{
        {u"ShowBtnSearch", fBtnSearch},
        {u"ShowBtnReload", fBtnReload},
        {u"ShowBtnUpperFolder", fBtnUpperFolder},
        {u"ShowBtnSearchMode", fBtnSearchMode},
        {u"ShowBtnCommandOption", fBtnCommandOption},
        {u"ShowBtnBack", fBtnBack},
        {u"ShowBtnForward", fBtnForward},
        {u"ShowBtnListViewStyle", fBtnListViewStyle},
    }};
    for (const auto& [name, widget] : shown)
        widget->setVisible(aReg.ReadBool(name, !widget->isHidden()));
    SetPanel();
    SetCommandOptionWidth(aReg.ReadInteger(u"BtnCommandOption.Width", fCommandOptionWidth));
    // Without a list, SetCommandOptionList below shows only "すべて" and "追加...".
    if (CommandOptionList) {
        std::vector<std::uint8_t> bytes;
        bool loaded = false;
        if (aReg.ReadStream(u"CommandOptionList", bytes)) {
            TKyReadStream stream(bytes);
            loaded = CommandOptionList->LoadFromStream(stream);
        }
        // a damaged value is no better than none: the user gets the options of a first start back
        if (!loaded)
            SetDefaultCommandOptions();
    }
    SetCommandOptionList();
}

// Uses the same keys as RegistryLoad. The property button's visibility is not stored.
void TFrameControlPanel::RegistrySave(TKyRegistry& aReg) const
{
    aReg.WriteBool(u"ShowBtnSearch", !fBtnSearch->isHidden());
    aReg.WriteBool(u"ShowBtnReload", !fBtnReload->isHidden());
    aReg.WriteBool(u"ShowBtnUpperFolder", !fBtnUpperFolder->isHidden());
    aReg.WriteBool(u"ShowBtnSearchMode", !fBtnSearchMode->isHidden());
    aReg.WriteBool(u"ShowBtnCommandOption", !fBtnCommandOption->isHidden());
    aReg.WriteBool(u"ShowBtnBack", !fBtnBack->isHidden());
    aReg.WriteBool(u"ShowBtnForward", !fBtnForward->isHidden());
    aReg.WriteBool(u"ShowBtnListViewStyle", !fBtnListViewStyle->isHidden());
    aReg.WriteInteger(u"BtnCommandOption.Width", fCommandOptionWidth);
    if (CommandOptionList) {
        TKyWriteStream stream;
        CommandOptionList->SaveToStream(stream);
        aReg.WriteStream(u"CommandOptionList", stream);
    }
}

// Replaces every entry with the three options of kDefaultCommandOptions, each visible. The caller
// must have checked CommandOptionList.
void TFrameControlPanel::SetDefaultCommandOptions()
{
    CommandOptionList->ClearItem();
    for (const auto& [key, value] : kDefaultCommandOptions)
        CommandOptionList->AddKeyValue(key, value, true);
}

// Handles only key presses. Every other event goes to the base filter.
bool TFrameControlPanel::eventFilter(QObject* aWatched, QEvent* aEvent)
{
    if (aEvent->type() != QEvent::KeyPress)
        return QWidget::eventFilter(aWatched, aEvent);
    auto* keyEvent = static_cast<QKeyEvent*>(aEvent);
    // A local copy handed to OnSearchKeyDown. If it is 0 afterwards, the press is consumed.
    int key = keyEvent->key();
    if (OnSearchKeyDown)
        OnSearchKeyDown(fESearch, key, keyEvent->modifiers());
    // Return and Enter are read from the event itself, so the filter always consumes them,
    // whatever the handler did, and the box never receives them.
    const bool enter = keyEvent->key() == Qt::Key_Return || keyEvent->key() == Qt::Key_Enter;
    return key == 0 || enter;
}

} // namespace vexa
