#pragma once

#include <cstdint>
#include <optional>

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vexa
{

// Limits of a thumbnail's side, in pixels.
inline constexpr std::int32_t kThumbnailMinSide = 32;
inline constexpr std::int32_t kThumbnailMaxSide = 250;

// aMin when aValue is below it, aMax when above it, otherwise aValue.
std::int32_t InRange(std::int32_t aValue, std::int32_t aMin, std::int32_t aMax) noexcept;
// aValue rounded to the nearest integer, exact halves to the even one; nothing when it is not a number of the
// 32-bit range (a side computed from a ratio of a zero side).
std::optional<std::int32_t> RoundToEven(double aValue) noexcept;

// The modal dialog "サムネイルのサイズ": width and height of the thumbnails, optionally keeping the ratio the
// size had when the dialog was shown. The opener sets the current size, shows it and, on OK, reads the result
// through ThumbnailWidth and ThumbnailHeight, which bring it into 32 to 250.
class TFormThumbnailSize final : public QDialog
{
public:
    explicit TFormThumbnailSize(QWidget* aParent = nullptr);

    // Stored unchanged; values out of range are accepted and clamped when read.
    void SetThumbnailWidth(std::int32_t aValue) noexcept { fThumbnailWidth = aValue; }
    void SetThumbnailHeight(std::int32_t aValue) noexcept { fThumbnailHeight = aValue; }
    // The size clamped to 32 to 250, stored back clamped.
    std::int32_t ThumbnailWidth();
    std::int32_t ThumbnailHeight();

    QLineEdit* EThumbnailWidth = nullptr;
    QLineEdit* EThumbnailHeight = nullptr;
    QCheckBox* CheckBox1 = nullptr; // "縦横比を一定にする"
    QPushButton* Button1 = nullptr; // OK
    QPushButton* Button2 = nullptr; // cancel

protected:
    void showEvent(QShowEvent* aEvent) override;

private:
    void FormShow();
    void SetText();
    void On_EThumbnailWidth_Change(const QString& aText);
    void On_EThumbnailHeight_Change(const QString& aText);
    // The number in a field; nothing (after telling the user) when it does not fit a 32-bit integer.
    std::optional<std::int32_t> FieldValue(const QString& aText);

    std::int32_t fThumbnailWidth = 0; // in pixels, as typed
    std::int32_t fThumbnailHeight = 0;
    double fR = 1; // width / height when the dialog was shown
    bool fNoEvent = false; // the dialog writes its own fields
};

} // namespace vexa
