/*
 * Walks a command's arguments one per call to Next. The first call scans for help; after that each
 * argument is either returned as positional or matched against the command's option table, with
 * its value taken from "=" or from the next argument. A usage error goes through Stop, which
 * records the status so that every later Next returns false. Wrong and Fail build their messages
 * from fName, the option as written.
 */
#include "cli/CliArgs.h"

#include <algorithm>

#include "cli/CliCommon.h"

namespace vexa::cli
{

TArgReader::TArgReader(std::string_view aCommand,
                       const std::vector<std::string>& aArgs,
                       std::span<const TOptionDef> aOptions)
    : fCommand(aCommand)
    , fArgs(aArgs)
    , fOptions(aOptions)
{
}

bool TArgReader::Stop(int aStatus)
{
    fStopped = true;
    fStatus = aStatus;
    // Always false, so Next can end with return Stop(...).
    return false;
}

bool TArgReader::Next()
{
    // Cleared first, so a false return leaves no stale option, argument or value behind.
    fCurrent = nullptr;
    fArg.clear();
    fValue.clear();
    if (fStopped)
        return false;
    // Help is asked for wherever it stands before "--", and before any other argument is judged.
    if (fNext == 0) {
        for (const std::string& arg : fArgs) {
            if (arg == "--")
                break;
            if (arg == "-h" || arg == "--help") {
                PrintCommandHelp(fCommand);
                return Stop(kExitOk);
            }
        }
    }
    while (fNext < fArgs.size()) {
        const std::string& arg = fArgs[fNext++];
        if (fOptionsEnded || !arg.starts_with("-") || arg == "-") {
            fArg = arg;
            return true;
        }
        if (arg == "--") {
            fOptionsEnded = true;
            continue;
        }
        // Only a long option carries its value after "=": "-0=x" stays one unknown option.
        const std::size_t equals = arg.starts_with("--") ? arg.find('=') : std::string::npos;
        fName = arg.substr(0, equals);
        const auto known = std::find_if(fOptions.begin(), fOptions.end(), [this](const TOptionDef& aOption) {
            return fName == aOption.Name || (!aOption.ShortName.empty() && fName == aOption.ShortName);
        });
        if (known == fOptions.end())
            return Stop(UsageError(u"不明なオプションです：" + ArgText(fName.c_str())));
        fCurrent = &*known;
        if (equals != std::string::npos) {
            if (!fCurrent->TakesValue)
                return Stop(Fail(u"には値を指定できません：" + ArgText(arg.c_str() + equals + 1)));
            fValue = arg.substr(equals + 1);
        } else if (fCurrent->TakesValue) {
            // The next argument is the value whatever it looks like, as "--limit -3" is a wrong count.
            if (fNext >= fArgs.size())
                return Stop(Fail(u"に値を指定してください。"));
            fValue = fArgs[fNext++];
        }
        return true;
    }
    return false;
}

int TArgReader::Wrong() const
{
    return Fail(u"の値が正しくありません：" + ArgText(fValue.c_str()));
}

int TArgReader::Fail(std::u16string_view aRest) const
{
    return UsageError(ArgText(fName.c_str()) + u" " + std::u16string(aRest));
}

} // namespace vexa::cli
