// The query language: tokens, switches, "not", and the requests they make.
#include "query/KyCommand.h"

#include <algorithm>

#include "catalogue/sorting/KySortCompare.h"

namespace vexa
{

namespace
{

constexpr char16_t kQuote = u'"';

bool IsSeparator(char16_t aUnit) noexcept
{
    // Unit 0 is not a separator, so a NUL stays inside a token.
    return aUnit >= 1 && aUnit <= 32;
}

// Where aWord belongs in a list sorted by CompareText (ASCII case folded), and whether it is there already.
template<typename Items, typename TextOf>
std::pair<std::size_t, bool> FindSorted(const Items& aItems, std::u16string_view aWord, TextOf aTextOf)
{
    // lower_bound needs the list kept sorted by the same CompareText order; AddKeyword and
    // AddCommand keep that by inserting at the returned index.
    const auto it =
        std::lower_bound(aItems.begin(), aItems.end(), aWord, [&](const auto& aItem, std::u16string_view aKey) {
            return CompareText(aTextOf(aItem), aKey) < 0;
        });
    // found is true when the word equals the item at that position, ASCII case aside, which is how
    // duplicates are detected and dropped.
    const bool found = it != aItems.end() && CompareText(aTextOf(*it), aWord) == 0;
    return {static_cast<std::size_t>(it - aItems.begin()), found};
}

} // namespace

void TKyRequest::AddKeyword(std::u16string_view aWord)
{
    const auto [index, found] = FindSorted(fKeywords, aWord, [](const std::u16string& aText) -> std::u16string_view {
        return aText;
    });
    if (!found)
        fKeywords.insert(fKeywords.begin() + static_cast<std::ptrdiff_t>(index), std::u16string(aWord));
}

void TKyCommand::AddCommand(std::u16string_view aCommand, std::int32_t aID)
{
    const auto [index, found] = FindSorted(fCommandList, aCommand, [](const TSwitch& aSwitch) -> std::u16string_view {
        return aSwitch.Text;
    });
    if (!found)
        fCommandList.insert(fCommandList.begin() + static_cast<std::ptrdiff_t>(index), {std::u16string(aCommand), aID});
}

std::int32_t TKyCommand::FindCommand(std::u16string_view aToken) const
{
    const auto [index, found] = FindSorted(fCommandList, aToken, [](const TSwitch& aSwitch) -> std::u16string_view {
        return aSwitch.Text;
    });
    // A switch added with a negative ID can never be told apart from "no switch", so SetCommand
    // treats its text as an ordinary word.
    return found ? fCommandList[index].ID : -1;
}

void TKyCommand::SetCommand(std::u16string_view aCommand)
{
    RequestClear();
    std::int32_t kind = kRequestName;
    bool include = true;
    TKyRequest* current = nullptr; // the open group, owned by fRequestList
    for (const std::u16string& token : SplitCommandText(aCommand)) {
        // Switches are checked before "not", so a switch registered with the text "not" takes
        // precedence.
        if (const std::int32_t id = FindCommand(token); id >= 0) {
            kind = id;
            // A switch resets the exclusion and closes the open group, so the next word starts a
            // fresh request of the new kind.
            include = true;
            current = nullptr;
        } else if (token == u"not") {
            // Each "not" flips the flag, so "not not" restores inclusion. The comparison is exact,
            // so "NOT" is an ordinary word. A quoted "not" also counts, because the tokens no
            // longer carry their quotes.
            include = !include;
            current = nullptr;
        } else if (current) {
            current->AddKeyword(token);
        } else {
            fRequestList.push_back(std::make_unique<TKyRequest>(kind, include));
            current = fRequestList.back().get();
            current->AddKeyword(token);
        }
    }
}

std::u16string MargeCommand(std::u16string_view aCommand, std::u16string_view aCommandOption)
{
    // Joins the two texts with one space only when both are non-empty, so no stray blank is added.
    if (aCommandOption.empty())
        return std::u16string(aCommand);
    if (aCommand.empty())
        return std::u16string(aCommandOption);
    std::u16string merged(aCommand);
    merged += u' ';
    merged += aCommandOption;
    return merged;
}

std::vector<std::u16string> SplitCommandText(std::u16string_view aText)
{
    std::vector<std::u16string> tokens;
    std::size_t pos = 0;
    const std::size_t end = aText.size();
    const auto skipSeparators = [&] {
        while (pos < end && IsSeparator(aText[pos]))
            ++pos;
    };
    skipSeparators();
    while (pos < end) {
        std::u16string token;
        if (aText[pos] == kQuote) {
            ++pos;
            while (pos < end) {
                if (aText[pos] != kQuote) {
                    token += aText[pos++];
                } else if (pos + 1 < end && aText[pos + 1] == kQuote) {
                    token += kQuote;
                    pos += 2;
                } else {
                    ++pos; // the closing quote; the next token may follow at once
                    break;
                }
            }
        } else {
            const std::size_t start = pos;
            while (pos < end && !IsSeparator(aText[pos]))
                ++pos;
            // An unquoted token runs to the next separator, so a '"' inside it is kept as is.
            token.assign(aText.substr(start, pos - start));
        }
        // An empty quoted token ("") is still pushed, as an empty word. Example: "a""b"c d gives
        // a"b, c and d.
        tokens.push_back(std::move(token));
        skipSeparators();
    }
    return tokens;
}

} // namespace vexa
