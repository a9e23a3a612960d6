// The window's settings: another layout version wipes them, saved bounds are used only on a screen.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <sys/stat.h>

#include "controller/KyVexaProperty.h"
#include "platform/KyQtSettingsStore.h"
#include "tests/window/MainWindowFixture.h"
#include "ui/KyListView.h"
#include "ui/UnitFrameControlPanel.h"

namespace vexa::testing
{

// Each case writes three non-default values and an optional Version, starts the window, and checks
// whether the values survived. For example, the "50" case expects a tree width of 150 and a list
// limit of 3000, the values this test treats as defaults.
TEST_F(MainWindowFixture, ALayoutVersionOtherThan51WipesEverySetting)
{
    struct Case {
        const char* Name;
        QVariant Version;
        bool Kept;
    };
    // The missing case leaves Version out altogether, so an absent key is handled like a wrong
    // version rather than like the current layout.
    for (const Case& c : {Case{"51", 51, true}, Case{"50", 50, false}, Case{"missing", QVariant(), false}}) {
        SCOPED_TRACE(c.Name);
        // Removing the file first keeps one case's saved settings from reaching the next.
        std::filesystem::remove(SettingsFile());
        std::vector<std::pair<QString, QVariant>> values{{QStringLiteral("PLeftPane.Width"), 222},
                                                         {QStringLiteral("IME"), 1},
                                                         {QStringLiteral("ListViewMaxCount"), 77}};
        if (c.Version.isValid())
            values.emplace_back(QStringLiteral("Version"), c.Version);
        WriteSettings(values);

        auto window = Start();
        EXPECT_EQ(window->TreeWidth(), c.Kept ? 222 : 150);
        EXPECT_EQ(window->IME(), c.Kept);
        EXPECT_EQ(window->Property().ListViewMaxCount(), c.Kept ? 77 : 3000);
        Close(window);

        // Read back after Close, so the file holds what the window saved at its end; the checked
        // keys sit under the 5 group.
        QSettings saved(QString::fromStdString(SettingsFile()), QSettings::IniFormat);
        EXPECT_EQ(saved.value(QStringLiteral("5/Version")).toInt(), 51);
        // After a wipe, IME is saved as 0; in the kept case it is saved as the 1 that was read.
        EXPECT_EQ(saved.value(QStringLiteral("5/IME")).toInt(), c.Kept ? 1 : 0) << "kept as read";
    }
}

// The first start's bounds: two thirds of the screen, centred, never below the design's 463 x 391.
QRect FirstStartBounds()
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Each side is two thirds of the available area, raised to the design minimum but never past
    // the screen. On 1920 x 1080 this gives 1280 x 720, on 600 x 500 it gives 463 x 391, and on a
    // screen 400 wide the width stays 400.
    const QSize size(std::min(area.width(), std::max(463, area.width() * 2 / 3)),
                     std::min(area.height(), std::max(391, area.height() * 2 / 3)));
    // Centring adds half the leftover space to the area's origin: 1280 x 720 on 1920 x 1080 at (0,
    // 0) starts at (320, 180).
    return QRect(area.x() + (area.width() - size.width()) / 2,
                 area.y() + (area.height() - size.height()) / 2,
                 size.width(),
                 size.height());
}

TEST_F(MainWindowFixture, AFirstStartFillsTwoThirdsOfTheScreenCentred)
{
    auto window = Start();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(window->geometry(), FirstStartBounds());
    // These lower bounds hold even when the 463 x 391 minimum makes the window larger than two
    // thirds.
    EXPECT_GE(window->width(), area.width() * 2 / 3);
    EXPECT_GE(window->height(), area.height() * 2 / 3);
    EXPECT_EQ(window->TreeWidth(), 150);
    Close(window);

    QSettings saved(QString::fromStdString(SettingsFile()), QSettings::IniFormat);
    EXPECT_EQ(saved.value(QStringLiteral("5/Width")).toInt(), FirstStartBounds().width());
}

TEST_F(MainWindowFixture, SavedBoundsAreUsedOnlyWhereAScreenIs)
{
    // These are the limits of a 32-bit int, so sums such as Top + Height would overflow if added
    // unchecked.
    constexpr int kMax = std::numeric_limits<std::int32_t>::max();
    constexpr int kMin = std::numeric_limits<std::int32_t>::min();
    // Virtual geometry spans all screens; a width or height that is too large is cut to this size,
    // not to the primary screen's.
    const QRect desktop = QGuiApplication::primaryScreen()->availableVirtualGeometry();
    struct Case {
        const char* Name;
        std::int64_t Left, Top, Width, Height;
        std::optional<QRect> Used; // none: the first start's bounds
    };
    // Bounds on a screen are used as saved, and an oversized width or height is cut to the
    // screens' size. Bounds outside every screen, or with no positive size, fall back to the first
    // start's bounds. For example, a top of kMax with a height of kMax gives the first start's
    // bounds.
    const Case cases[] = {
        {"on the screen", 20, 30, 500, 400, QRect(20, 30, 500, 400)},
        {"left of every screen", -5000, 40, 500, 400, std::nullopt},
        {"below every screen", 20, 90000, 500, 400, std::nullopt},
        // Damaged values: none may overflow, and no size beyond the screens' is used or saved back.
        {"widest width", 20, 30, kMax, 400, QRect(20, 30, desktop.width(), 400)},
        {"highest height", 20, 30, 500, kMax, QRect(20, 30, 500, desktop.height())},
        {"lowest top", 20, kMax, 500, kMax, std::nullopt},
        {"leftmost left", kMin, 30, kMax, 400, std::nullopt},
        {"no width", 20, 30, 0, 400, std::nullopt},
        {"negative height", 20, 30, 500, kMin, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove(SettingsFile());
        // The int64 fields are cast to int; every value in the table lies within the 32-bit range,
        // so each is written exactly.
        WriteSettings({{QStringLiteral("Version"), 51},
                       {QStringLiteral("Left"), static_cast<int>(c.Left)},
                       {QStringLiteral("Top"), static_cast<int>(c.Top)},
                       {QStringLiteral("Width"), static_cast<int>(c.Width)},
                       {QStringLiteral("Height"), static_cast<int>(c.Height)}});
        auto window = Start();
        EXPECT_EQ(window->geometry(), c.Used.value_or(FirstStartBounds()));
        Close(window);
        QSettings saved(QString::fromStdString(SettingsFile()), QSettings::IniFormat);
        // Whatever bounds are used, the saved width and height stay within the screens', so damage
        // is not written back.
        EXPECT_LE(saved.value(QStringLiteral("5/Width")).toInt(), desktop.width());
        EXPECT_LE(saved.value(QStringLiteral("5/Height")).toInt(), desktop.height());
    }
}

// A tree or command button as wide as a damaged value once hid the list or the search box, and was saved back.
TEST_F(MainWindowFixture, DamagedWidthsLeaveTreeListAndSearchBoxInSight)
{
    const int screenWidth = QGuiApplication::primaryScreen()->availableVirtualGeometry().width();
    // The cases are the largest int, a width far past any screen, and a negative width.
    for (const int damaged : {std::numeric_limits<std::int32_t>::max(), 100000, -5}) {
        SCOPED_TRACE(damaged);
        std::filesystem::remove(SettingsFile());
        WriteSettings({{QStringLiteral("Version"), 51},
                       {QStringLiteral("PLeftPane.Width"), damaged},
                       {QStringLiteral("BtnCommandOption.Width"), damaged}});
        auto window = Start();
        // Lets pending layout events run so the widths checked below are the settled ones.
        QApplication::processEvents();
        EXPECT_GE(window->TreeWidth(), 0);
        EXPECT_LE(window->TreeWidth(), window->Splitter()->width());
        EXPECT_GE(window->ListView()->width(), 50) << "the list beside the tree";
        const QComboBox* box = window->FrameControlPanel()->ESearch();
        EXPECT_TRUE(box->isVisible());
        EXPECT_GE(box->width(), 100);
        // The search box ends inside the toolbar and the toolbar inside the window, so a huge
        // command button cannot push the box out of view.
        EXPECT_LE(box->geometry().right(), window->FrameControlPanel()->width()) << "inside the toolbar";
        EXPECT_LE(window->FrameControlPanel()->width(), window->width());
        Close(window);

        QSettings saved(QString::fromStdString(SettingsFile()), QSettings::IniFormat);
        for (const char* name : {"5/PLeftPane.Width", "5/BtnCommandOption.Width"}) {
            SCOPED_TRACE(name);
            // Both saved widths must lie in the range 0 to just under the screens' width.
            const int value = saved.value(QString::fromLatin1(name)).toInt();
            EXPECT_GE(value, 0);
            EXPECT_LT(value, screenWidth);
        }
    }
}

// Reading a FIFO as the settings file would block the start for good: it is named, left alone, and the window
// starts with the defaults.
TEST_F(MainWindowFixture, ASettingsFileThatIsAFifoIsNamedAndLeftAlone)
{
    const std::string file = SettingsFile();
    std::filesystem::remove(file);
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    // A FIFO in place of the settings file; opening it for reading would wait for a writer that
    // never comes.
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    // The first message comes while the window is made, before a test can catch it: it is a box then.
    QString startText;
    // A zero-delay timer fires as soon as an event loop runs, which here is the message box's own
    // loop during Start. The timer can then read the box's text and accept the box, which would
    // otherwise wait for a click.
    QTimer::singleShot(0, [&startText] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            startText = box->text();
            box->accept();
        }
    });
    auto window = Start();
    EXPECT_TRUE(startText.contains(QString::fromStdString(file))) << startText.toStdString();
    // These checks all expect defaults: tree width 150, limit 3000, six columns and the first
    // start's bounds.
    EXPECT_EQ(window->TreeWidth(), 150);
    EXPECT_EQ(window->Property().ListViewMaxCount(), 3000);
    EXPECT_EQ(window->ListView()->ColumnCount(), 6) << "the default columns";
    EXPECT_EQ(window->geometry(), FirstStartBounds());
    Close(window);
    ASSERT_EQ(fMessages.size(), 1u);
    EXPECT_NE(fMessages[0].find(QString::fromStdString(file).toStdU16String()), std::u16string::npos);
    // Closing wrote no settings over the FIFO.
    EXPECT_TRUE(std::filesystem::is_fifo(file)) << "nothing written over it";
    std::filesystem::remove(file);
}

} // namespace vexa::testing
