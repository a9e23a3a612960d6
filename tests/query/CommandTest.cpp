// The query language: tokens, switches, "not", and the requests a query makes.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "query/KyCommand.h"
#include "query/KyVexaSearch.h"
#include "support/KyUnicode.h"

namespace vexa::testing
{
namespace
{

// Requests as "kind sign [word|word]" joined by blanks: "0+[2012|report] 0-[copy]".
std::string Describe(const TKyCommand& aCommand)
{
    std::string text;
    // Requests are printed in the order the query produced them, and keywords in the order each
    // request stores them.
    for (const auto& request : aCommand.RequestList()) {
        if (!text.empty())
            text += ' ';
        text += std::to_string(request->ID) + (request->Include ? "+[" : "-[");
        for (std::size_t i = 0; i < request->Keywords().size(); ++i)
            text += (i ? "|" : "") + TextToUtf8(request->Keywords()[i]);
        text += ']';
    }
    return text;
}

std::string Joined(const std::vector<std::u16string>& aTokens)
{
    std::string text;
    for (const std::u16string& token : aTokens)
        text += "<" + TextToUtf8(token) + ">";
    return text;
}

TEST(SplitCommandText, SeparatorsQuotesAndOrdinaryUnits)
{
    // In these cases a quote opens a token that runs to the next lone quote or to the end of the
    // text. A doubled quote inside it stands for one quote. A closing quote ends the token even
    // with no separator after it, so "ab"cd gives two tokens. A quote inside an unquoted token is
    // an ordinary unit.
    struct {
        std::u16string Text;
        std::string Tokens;
    } const cases[] = {
        {u"", ""},
        {u" \t\r\n ", ""},
        {u"  a\tb\r\nc  ", "<a><b><c>"},
        {u"\x01"
         u"a\x1f"
         u"b",
         "<a><b>"},
        // Only units 1 to 32 separate: the ideographic space, DEL and the no-break space are ordinary.
        {u"a\u3000b", "<a\u3000b>"},
        {u"a\x7f"
         u"b c\u00a0d",
         "<a\x7f"
         "b><c\u00a0d>"},
        {u"\"a b\" c", "<a b><c>"},
        {u"\"a \"\"q\"\" b\"", "<a \"q\" b>"},
        {u"\"unclosed rest of  it", "<unclosed rest of  it>"},
        {u"\"a\"\"", "<a\">"},
        {u"\"\"", "<>"},
        {u"\" \"", "< >"},
        {u"\"ab\"cd", "<ab><cd>"},
        {u"\"ab\"\"cd\"", "<ab\"cd>"},
        {u"a\"b c\"", "<a\"b><c\">"},
        {u"x \"\" y", "<x><><y>"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(TextToUtf8(item.Text));
        EXPECT_EQ(Joined(SplitCommandText(item.Text)), item.Tokens);
    }
}

TEST(MargeCommand, JoinsWithOneBlankOnlyWhenBothAreGiven)
{
    // Nothing is trimmed: blanks already at the ends are kept, so " a " and " b" give three blanks
    // between the letters.
    EXPECT_EQ(MargeCommand(u"", u""), u"");
    EXPECT_EQ(MargeCommand(u"report", u""), u"report");
    EXPECT_EQ(MargeCommand(u"", u"/k .doc"), u"/k .doc");
    EXPECT_EQ(MargeCommand(u"report", u"/k .doc .ppt .xls"), u"report /k .doc .ppt .xls");
    EXPECT_EQ(MargeCommand(u" a ", u" b"), u" a   b");
}

TEST(TKyCommand, RequestsOfQueries)
{
    TKyCommand command;
    AddSearchCommands(command);
    // In the cases, words and the name switches give kind 0, the kind switches 1, and the folder
    // switches 2. Each switch or "not" starts a new request. A "not" flips the sign of the words
    // after it, two in a row cancel out, and a switch resets the sign to include, which is why
    // "not /k .tmp" includes. A switch or "not" with no words after it adds nothing. Switches
    // match ignoring ASCII case, and keywords in the expected lists are sorted ignoring ASCII
    // case.
    struct {
        std::u16string Query;
        std::string Requests;
    } const cases[] = {
        {u"", ""},
        {u"report 2012", "0+[2012|report]"},
        {u"report not copy", "0+[report] 0-[copy]"},
        {u"report not copy old", "0+[report] 0-[copy|old]"},
        {u"/k .doc .xls", "1+[.doc|.xls]"},
        {u"memo /k .txt /n 2012", "0+[memo] 1+[.txt] 0+[2012]"},
        {u"/k not .tmp", "1-[.tmp]"},
        {u"not /k .tmp", "1+[.tmp]"},
        {u"not not a", "0+[a]"},
        {u"a not", "0+[a]"},
        {u"a not b not c", "0+[a] 0-[b] 0+[c]"},
        {u"/K .TXT", "1+[.TXT]"},
        {u"/Kind x /NAME y", "1+[x] 0+[y]"},
        // Only the lower-case "not" excludes; other spellings are words.
        {u"NOT a Not", "0+[a|NOT]"},
        {u"/folder abc", "2+[abc]"},
        {u"/dir a /フォルダ b", "2+[a] 2+[b]"},
        {u"/名前 x /種類 .txt /ファイル y", "0+[x] 1+[.txt] 0+[y]"},
        {u"a / b /e c /end d", "0+[a] 0+[b] 0+[c] 0+[d]"},
        {u"a /f b /file c /name d", "0+[a] 0+[b] 0+[c] 0+[d]"},
        {u"/k /n", ""},
        {u"not /k", ""},
        // A word equal to one already in the request, ASCII case aside, is dropped; the first spelling stays.
        {u"Report report REPORT", "0+[Report]"},
        {u"\"memo 2012\" x", "0+[memo 2012|x]"},
        // Quotes group units into a token; they do not turn a switch or "not" into a word.
        {u"\"not\" \"/k\" y", "1+[y]"},
        {u"a\u3000b", "0+[a\u3000b]"},
        {u"/kx .txt", "0+[.txt|/kx]"},
        {u"\"\"", "0+[]"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(TextToUtf8(item.Query));
        command.SetCommand(item.Query);
        EXPECT_EQ(Describe(command), item.Requests);
    }
}

TEST(TKyCommand, SwitchTableKeepsTheFirstKindOfAText)
{
    TKyCommand command;
    // /X equals /x ignoring case, so it is not added and keeps the kind registered for /x.
    command.AddCommand(u"/x", kRequestKind);
    command.AddCommand(u"/X", kRequestFolder);
    command.AddCommand(u"/a", kRequestName);
    EXPECT_EQ(command.CommandCount(), 2);
    EXPECT_EQ(command.FindCommand(u"/X"), kRequestKind);
    EXPECT_EQ(command.FindCommand(u"/a"), kRequestName);
    EXPECT_EQ(command.FindCommand(u"/b"), -1);

    TKyCommand registered;
    AddSearchCommands(registered);
    // Registering the search switches twice leaves the count at 15, because repeated texts are
    // skipped.
    AddSearchCommands(registered);
    EXPECT_EQ(registered.CommandCount(), 15);
    // Without switches every token is a word.
    TKyCommand bare;
    bare.SetCommand(u"/k .txt");
    EXPECT_EQ(Describe(bare), "0+[.txt|/k]");
}

TEST(TKyCommand, ParsingAgainReplacesTheRequests)
{
    TKyCommand command;
    AddSearchCommands(command);
    command.SetCommand(u"a not b /k c");
    ASSERT_EQ(command.RequestCount(), 3);
    // SetCommand drops the old requests first, so three become one.
    command.SetCommand(u"z");
    ASSERT_EQ(command.RequestCount(), 1);
    EXPECT_EQ(command.GetRequest(0).Keywords(), std::vector<std::u16string>{u"z"});
    command.RequestClear();
    EXPECT_EQ(command.RequestCount(), 0);
}

} // namespace
} // namespace vexa::testing
