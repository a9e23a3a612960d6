// The window's settings: another layout version wipes them, saved bounds are used only on a screen.
#include <filesystem>

#include <QSettings>
#include <QTest>

#include "controller/KyVexaProperty.h"
#include "platform/KyQtSettingsStore.h"
#include "tests/window/MainWindowFixture.h"

namespace vexa::testing
{

TEST_F(MainWindowFixture, ALayoutVersionOtherThan51WipesEverySetting)
{
    struct Case {
        const char* Name;
        QVariant Version;
        bool Kept;
    };
    for (const Case& c : {Case{"51", 51, true}, Case{"50", 50, false}, Case{"missing", QVariant(), false}}) {
        SCOPED_TRACE(c.Name);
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

        QSettings saved(QString::fromStdString(SettingsFile()), QSettings::IniFormat);
        EXPECT_EQ(saved.value(QStringLiteral("5/Version")).toInt(), 51);
        EXPECT_EQ(saved.value(QStringLiteral("5/IME")).toInt(), c.Kept ? 1 : 0) << "kept as read";
    }
}

TEST_F(MainWindowFixture, SavedBoundsAreUsedOnlyWhereAScreenIs)
{
    struct Case {
        const char* Name;
        QRect Saved;
        bool Used;
    };
    for (const Case& c : {Case{"on the screen", QRect(20, 30, 500, 400), true},
                          Case{"left of every screen", QRect(-5000, 40, 500, 400), false},
                          Case{"below every screen", QRect(20, 90000, 500, 400), false}}) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove(SettingsFile());
        WriteSettings({{QStringLiteral("Version"), 51},
                       {QStringLiteral("Left"), c.Saved.left()},
                       {QStringLiteral("Top"), c.Saved.top()},
                       {QStringLiteral("Width"), c.Saved.width()},
                       {QStringLiteral("Height"), c.Saved.height()}});
        auto window = Start();
        if (c.Used) {
            EXPECT_EQ(window->geometry(), c.Saved);
        } else {
            EXPECT_NE(window->geometry().topLeft(), c.Saved.topLeft());
            EXPECT_EQ(window->geometry().size(), QSize(463, 391)) << "the window's own size";
        }
        Close(window);
    }
}

} // namespace vexa::testing
