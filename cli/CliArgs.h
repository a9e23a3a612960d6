#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::cli
{

// One option a command takes.
struct TOptionDef {
    std::string_view Name; // "--root"
    std::string_view ShortName; // "-0"; empty: none
    bool TakesValue = false;
};

constexpr TOptionDef Flag(std::string_view aName, std::string_view aShortName = {})
{
    return {aName, aShortName, false};
}
constexpr TOptionDef Valued(std::string_view aName)
{
    return {aName, {}, true};
}

// Walks a command's arguments in order, the same way for every command:
// - "--name value" and "--name=value" alike; a short name takes its value from the next argument;
// - "-" and anything not starting with "-" are positional, and so is everything after "--" ("--" is skipped);
// - "-h" or "--help" anywhere before "--" prints the command's help, whatever else is given, and ends the walk
//   with status 0;
// - an unknown option, a missing value or a value given to an option that takes none is a usage error that names
//   the option, told at once; the walk then ends with status 2.
class TArgReader final
{
public:
    TArgReader(std::string_view aCommand, const std::vector<std::string>& aArgs, std::span<const TOptionDef> aOptions);

    // To the next option or positional argument. False at the end, and when help was shown or a usage error told:
    // Stopped() then holds and Status() is what the command returns.
    bool Next();
    bool Stopped() const noexcept { return fStopped; }
    int Status() const noexcept { return fStatus; }

    bool IsOption() const noexcept { return fCurrent != nullptr; }
    // The current option is aName (its long name), however it was written.
    bool Is(std::string_view aName) const noexcept { return fCurrent && fCurrent->Name == aName; }
    const std::string& Arg() const noexcept { return fArg; } // a positional argument's text
    const std::string& Value() const noexcept { return fValue; } // the current option's value

    // Usage errors about the current option; each returns the status to end with.
    int Wrong() const; // its value is not valid
    int Fail(std::u16string_view aRest) const; // the option's name, then aRest ("に…", "の…")

private:
    bool Stop(int aStatus);

    std::string_view fCommand;
    const std::vector<std::string>& fArgs;
    std::span<const TOptionDef> fOptions;
    std::size_t fNext = 0; // the next argument to look at
    bool fOptionsEnded = false;
    const TOptionDef* fCurrent = nullptr; // the current option; none for a positional argument
    std::string fName; // the current option as written, without "=value"
    std::string fArg;
    std::string fValue;
    bool fStopped = false;
    int fStatus = 0;
};

} // namespace vexa::cli
