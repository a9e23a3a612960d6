/*
 * Implements the thumbnail-size dialog: two digit-only fields, a keep-ratio check box, and OK and
 * Cancel buttons. When the program shows the dialog, FormShow records the width-to-height ratio
 * and writes the stored size into the fields. Each field's change handler parses the text and, if
 * the box is checked, recomputes the other side from that ratio. It then rewrites both fields
 * through SetText, whose fNoEvent flag stops the rewrite from re-entering the handlers. Sizes are
 * clamped to the side limits only when the opener reads the result.
 */
#include "ui/UnitThumbnailSize.h"

#include <cmath>
#include <limits>

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QVBoxLayout>

namespace vexa
{
namespace
{

// The dialog's visible strings in UTF-8, turned into QString by Text; NotAnInteger takes the
// rejected text as %1.
struct TThumbnailSizeTexts {
    const char* Caption = "サムネイルのサイズ";
    const char* Width = "よこ";
    const char* Height = "たて";
    const char* Pixels = "ピクセル";
    const char* KeepRatio = "縦横比を一定にする";
    const char* Ok = "OK";
    const char* Cancel = "キャンセル";
    const char* NotAnInteger = "「%1」は有効な整数値ではありません。";
};
constexpr TThumbnailSizeTexts kTexts;

constexpr int kClientWidth = 250; // logical pixels; grows when the desktop's font needs more room
constexpr int kClientHeight = 147;

QString Text(const char* aText)
{
    return QString::fromUtf8(aText);
}

} // namespace

// The lower bound is checked first, so with aMin above aMax a value below aMin still yields aMin.
std::int32_t InRange(std::int32_t aValue, std::int32_t aMin, std::int32_t aMax) noexcept
{
    if (aValue < aMin)
        return aMin;
    if (aValue > aMax)
        return aMax;
    return aValue;
}

std::optional<std::int32_t> RoundToEven(double aValue) noexcept
{
    if (!std::isfinite(aValue))
        return std::nullopt;
    // nearbyint rounds halves to even in the default rounding mode, which nothing of ours changes.
    const double rounded = std::nearbyint(aValue);
    if (rounded < std::numeric_limits<std::int32_t>::min() || rounded > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(rounded);
}

TFormThumbnailSize::TFormThumbnailSize(QWidget* aParent)
    : QDialog(aParent)
{
    setWindowTitle(Text(kTexts.Caption));
    // One validator serves both fields: only digits pass, so no sign can be typed and an empty
    // text is allowed, but a digit run too long for an int still passes and is caught by
    // FieldValue.
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);

    auto* Label1 = new QLabel(Text(kTexts.Width), this);
    EThumbnailWidth = new QLineEdit(this);
    EThumbnailWidth->setValidator(digits);
    auto* Label3 = new QLabel(Text(kTexts.Pixels), this);
    auto* Label2 = new QLabel(Text(kTexts.Height), this);
    EThumbnailHeight = new QLineEdit(this);
    EThumbnailHeight->setValidator(digits);
    auto* Label4 = new QLabel(Text(kTexts.Pixels), this);
    Label1->setBuddy(EThumbnailWidth);
    Label2->setBuddy(EThumbnailHeight);
    CheckBox1 = new QCheckBox(Text(kTexts.KeepRatio), this);
    CheckBox1->setChecked(true);
    Button1 = new QPushButton(Text(kTexts.Ok), this);
    Button2 = new QPushButton(Text(kTexts.Cancel), this);

    auto* fields = new QGridLayout;
    fields->addWidget(Label1, 0, 0);
    fields->addWidget(EThumbnailWidth, 0, 1);
    fields->addWidget(Label3, 0, 2);
    fields->addWidget(Label2, 1, 0);
    fields->addWidget(EThumbnailHeight, 1, 1);
    fields->addWidget(Label4, 1, 2);
    fields->addWidget(CheckBox1, 2, 0, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addStretch();
    layout->addLayout(buttons);
    // The fixed size is the layout's preferred size or 250 by 147, whichever is larger in each
    // direction.
    setFixedSize(layout->sizeHint().expandedTo(QSize(kClientWidth, kClientHeight)));

    // Tab runs OK, Cancel, width, height, check box; OK starts with the focus.
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, EThumbnailWidth);
    setTabOrder(EThumbnailWidth, EThumbnailHeight);
    setTabOrder(EThumbnailHeight, CheckBox1);
    Button1->setFocus();

    connect(EThumbnailWidth, &QLineEdit::textChanged, this, &TFormThumbnailSize::On_EThumbnailWidth_Change);
    connect(EThumbnailHeight, &QLineEdit::textChanged, this, &TFormThumbnailSize::On_EThumbnailHeight_Change);
    // Enter in either field accepts the dialog with whatever size the last valid change left
    // stored.
    connect(EThumbnailWidth, &QLineEdit::returnPressed, this, &QDialog::accept);
    connect(EThumbnailHeight, &QLineEdit::returnPressed, this, &QDialog::accept);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

// The clamped value is stored back; e.g. 300 becomes 250 and 10 becomes 32.
std::int32_t TFormThumbnailSize::ThumbnailWidth()
{
    fThumbnailWidth = InRange(fThumbnailWidth, kThumbnailMinSide, kThumbnailMaxSide);
    return fThumbnailWidth;
}

std::int32_t TFormThumbnailSize::ThumbnailHeight()
{
    fThumbnailHeight = InRange(fThumbnailHeight, kThumbnailMinSide, kThumbnailMaxSide);
    return fThumbnailHeight;
}

void TFormThumbnailSize::showEvent(QShowEvent* aEvent)
{
    QDialog::showEvent(aEvent);
    // Only a show the program asks for reloads the fields and ratio; a spontaneous one from the
    // window system, such as restoring from minimised, keeps what was typed.
    if (!aEvent->spontaneous())
        FormShow();
}

void TFormThumbnailSize::FormShow()
{
    // The ratio comes from the stored size and stays fixed while typing: 160 by 120 gives 4/3; a
    // zero height makes it infinite or NaN.
    fR = static_cast<double>(fThumbnailWidth) / static_cast<double>(fThumbnailHeight);
    SetText();
}

void TFormThumbnailSize::SetText()
{
    // Set around both writes so the textChanged signals they raise return at once instead of
    // recomputing the other side.
    fNoEvent = true;
    // A field that already reads the number keeps its caret where the user is typing.
    const QString height = QString::number(fThumbnailHeight);
    if (EThumbnailHeight->text() != height)
        EThumbnailHeight->setText(height);
    const QString width = QString::number(fThumbnailWidth);
    if (EThumbnailWidth->text() != width)
        EThumbnailWidth->setText(width);
    fNoEvent = false;
}

// toInt fails on a digit run beyond int's range, such as 3000000000; the warning names the
// rejected text.
std::optional<std::int32_t> TFormThumbnailSize::FieldValue(const QString& aText)
{
    bool ok = false;
    const int value = aText.toInt(&ok);
    if (ok)
        return value;
    // Shown without blocking the field's own change handling; the stored size keeps its last value.
    auto* box = new QMessageBox(QMessageBox::Warning,
                                windowTitle(),
                                Text(kTexts.NotAnInteger).arg(aText),
                                QMessageBox::Ok,
                                this);
    // The box is parented to the dialog and frees itself when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    return std::nullopt;
}

void TFormThumbnailSize::On_EThumbnailWidth_Change(const QString& aText)
{
    // An empty field is ignored so the user can clear it and type anew; the stored width keeps its
    // previous value.
    if (fNoEvent || aText.isEmpty())
        return;
    const std::optional<std::int32_t> width = FieldValue(aText);
    if (!width)
        return;
    // With the box checked the height follows the ratio: width 200 with fR 4/3 gives 150; if
    // rounding fails the height stays as it was.
    if (CheckBox1->isChecked()) {
        if (const auto height = RoundToEven(*width / fR))
            fThumbnailHeight = *height;
    }
    fThumbnailWidth = *width;
    // SetText rewrites a field only when its text differs from the number, so "0200" becomes "200"
    // while a plain "200" keeps its caret.
    SetText();
}

void TFormThumbnailSize::On_EThumbnailHeight_Change(const QString& aText)
{
    if (fNoEvent || aText.isEmpty())
        return;
    const std::optional<std::int32_t> height = FieldValue(aText);
    if (!height)
        return;
    // Height 90 with fR 4/3 gives width 120.
    if (CheckBox1->isChecked()) {
        if (const auto width = RoundToEven(*height * fR))
            fThumbnailWidth = *width;
    }
    fThumbnailHeight = *height;
    SetText();
}

} // namespace vexa
