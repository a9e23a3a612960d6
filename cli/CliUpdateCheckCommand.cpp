// vexa-cli update-check: its arguments; the check itself is RunUpdateCheck's.
#include <optional>

#include "cli/CliArgs.h"
#include "cli/CliCommon.h"
#include "cli/CliUpdateCheck.h"

namespace vexa::cli
{

namespace
{

// The command's only option; Valued means it takes a value.
constexpr TOptionDef kUpdateCheckOptions[] = {
    Valued("--url"),
};

} // namespace

int RunUpdateCheckCommand(const std::vector<std::string>& aArgs)
{
    std::optional<std::string> url;
    TArgReader args("update-check", aArgs, kUpdateCheckOptions);
    while (args.Next()) {
        // Any bare argument is a usage error, because this command takes only --url.
        if (!args.IsOption())
            return UsageError(u"update-check には引数を指定できません：" + ArgText(args.Arg().c_str()));
        // An empty --url value is rejected rather than falling back to the stored address.
        if (args.Value().empty())
            return args.Wrong();
        // Given more than once, the last value wins.
        url = args.Value();
    }
    // When the reader stopped early, its status is returned and no check runs.
    if (args.Stopped())
        return args.Status();
    return RunUpdateCheck(url);
}

} // namespace vexa::cli
