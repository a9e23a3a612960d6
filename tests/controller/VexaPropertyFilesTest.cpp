/*
 * Tests the conversion of dialog filter strings into Qt name filters, and that the user data
 * folder is made below XDG_DATA_HOME.
 */
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "controller/KyVexaPropertyFiles.h"
#include "tests/TestHome.h"

namespace vexa::testing
{
namespace
{

TEST(VexaPropertyFilesTest, DialogFiltersBecomeQtNameFilters)
{
    struct TCase {
        const char16_t* Filter;
        const char16_t* Expected;
    };
    // Pairs are joined by ;; and a description that already shows its patterns in parentheses is
    // kept as it is; otherwise the patterns are appended in parentheses after a space.
    const TCase cases[] = {
        {u"Vexaデータ(*.vexa)|*.vexa|全て(*.*)|*.*", u"Vexaデータ(*.vexa);;全て(*.*)"},
        {u"Vexaサムネイル(*.vexath)|*.vexath", u"Vexaサムネイル(*.vexath)"},
        {u"Text|*.txt|Pictures|*.jpg *.png", u"Text (*.txt);;Pictures (*.jpg *.png)"},
        {u"", u""},
    };
    for (const TCase& item : cases) {
        SCOPED_TRACE(&item - cases);
        EXPECT_EQ(QtNameFilters(item.Filter), item.Expected);
    }
}

TEST(VexaPropertyFilesTest, TheDataFolderIsMadeBelowXdgDataHome)
{
    const std::string dataHome = MakeTestFolder() + "/data";
    const char* saved = std::getenv("XDG_DATA_HOME");
    const std::string savedValue = saved ? saved : "";
    ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    const std::string folder = KyUserDataFolder();
    // The variable is restored before any expectation, so a failure still leaves later tests with
    // the original environment.
    if (saved)
        ::setenv("XDG_DATA_HOME", savedValue.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(folder, dataHome + "/Kestrin");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

} // namespace
} // namespace vexa::testing
