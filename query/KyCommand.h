#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vexa
{

// What a request matches against.
inline constexpr std::int32_t kRequestName = 0;
inline constexpr std::int32_t kRequestKind = 1;
inline constexpr std::int32_t kRequestFolder = 2; // accepted and ignored by the search

// One group of words of a query: all of them must occur in a name (kind 0), or any of them in an extension
// (kind 1).
class TKyRequest final
{
public:
    TKyRequest(std::int32_t aID, bool aInclude)
        : ID(aID)
        , Include(aInclude)
    {
    }

    std::int32_t ID = kRequestName;
    bool Include = true; // false: the request removes what it matches

    const std::vector<std::u16string>& Keywords() const noexcept { return fKeywords; }
    // Keeps the words sorted; a word equal to one already there, ASCII case aside, is dropped.
    void AddKeyword(std::u16string_view aWord);

private:
    std::vector<std::u16string> fKeywords;
};

// The query parser: splits a query text into requests at the switches of its table and at "not".
class TKyCommand final
{
public:
    TKyCommand() = default;
    TKyCommand(const TKyCommand&) = delete;
    TKyCommand& operator=(const TKyCommand&) = delete;

    // A switch text (compared without regard to ASCII case) and the request kind it starts. A text added twice
    // keeps its first kind.
    void AddCommand(std::u16string_view aCommand, std::int32_t aID);
    // Parses aCommand into RequestList; the old requests are freed.
    void SetCommand(std::u16string_view aCommand);
    void RequestClear() noexcept { fRequestList.clear(); }

    int RequestCount() const noexcept { return static_cast<int>(fRequestList.size()); }
    const TKyRequest& GetRequest(int aIndex) const { return *fRequestList.at(static_cast<std::size_t>(aIndex)); }
    const std::vector<std::unique_ptr<TKyRequest>>& RequestList() const noexcept { return fRequestList; }
    int CommandCount() const noexcept { return static_cast<int>(fCommandList.size()); }

    // The request kind of a switch text; -1 when the text is no switch.
    std::int32_t FindCommand(std::u16string_view aToken) const;

private:
    struct TSwitch {
        std::u16string Text;
        std::int32_t ID;
    };
    std::vector<TSwitch> fCommandList; // sorted by text, ASCII case folded
    std::vector<std::unique_ptr<TKyRequest>> fRequestList; // in query order
};

// The search box's text joined with the text of the chosen command option.
std::u16string MargeCommand(std::u16string_view aCommand, std::u16string_view aCommandOption);

// The tokens of a query text. Units 1 to 32 separate; a token opening with '"' runs to the next undoubled '"'
// (or to the end), with "" standing for one '"'; elsewhere '"' is an ordinary unit.
std::vector<std::u16string> SplitCommandText(std::u16string_view aText);

} // namespace vexa
