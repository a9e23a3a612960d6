/*
 * Checks that installing the Qt translations turns the text Qt itself supplies into Japanese. That
 * covers standard dialog buttons, a line edit's built-in context menu, and the labels of Qt's
 * non-native file dialog. The translations are installed once for the whole suite.
 */
#include <algorithm>
#include <memory>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <gtest/gtest.h>

#include "ui/KyQtTranslations.h"

namespace vexa::testing
{
namespace
{

class QtTranslationsTest : public ::testing::Test
{
protected:
    // Installed once before any test in the suite, on the application instance that already
    // exists.
    static void SetUpTestSuite() { InstallQtTranslations(*QCoreApplication::instance()); }
};

TEST_F(QtTranslationsTest, StandardButtonsReadInJapanese)
{
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Save
                         | QDialogButtonBox::Close);
    const struct {
        QDialogButtonBox::StandardButton Button;
        QString Text;
    } cases[] = {
        {QDialogButtonBox::Cancel, QStringLiteral("キャンセル")},
        {QDialogButtonBox::Save, QStringLiteral("保存")},
        {QDialogButtonBox::Close, QStringLiteral("閉じる")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        // startsWith leaves room for a trailing accelerator suffix such as "(&U)".
        EXPECT_TRUE(box.button(c.Button)->text().startsWith(c.Text)) << box.button(c.Button)->text().toStdString();
    }
}

TEST_F(QtTranslationsTest, TheContextMenuOfATextFieldReadsInJapanese)
{
    QLineEdit field;
    // The caller owns the menu createStandardContextMenu returns, so unique_ptr deletes it.
    const std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        // Separators have no text to check.
        if (!action->isSeparator())
            texts << action->text();
    }
    ASSERT_FALSE(texts.isEmpty());
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        // Japanese from its first character: "元に戻す(&U)", "切り取り(&T)", ...
        EXPECT_GE(text.front().unicode(), 0x3000);
    }
}

TEST_F(QtTranslationsTest, QtsOwnFileDialogReadsInJapanese)
{
    QFileDialog dialog;
    // Qt's own dialog is built from widgets, so its QLabel children can be inspected.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QStringList labels;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        if (!label->text().isEmpty())
            labels << label->text();
    }
    ASSERT_FALSE(labels.isEmpty());
    for (const QString& text : labels) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_TRUE(std::any_of(text.begin(), text.end(), [](QChar aChar) {
            // A label may mix Latin text with Japanese, so one character at or above U+3000 is
            // enough.
            return aChar.unicode() >= 0x3000;
        }));
    }
}

} // namespace
} // namespace vexa::testing
