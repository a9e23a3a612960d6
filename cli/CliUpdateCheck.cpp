#include "cli/CliUpdateCheck.h"

namespace vexa::cli
{

int RunUpdateCheck(const std::optional<std::string>& aUrl)
{
    (void)aUrl;
    return 1;
}

} // namespace vexa::cli
