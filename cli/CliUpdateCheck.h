#pragma once

#include <optional>
#include <string>

namespace vexa::cli
{

// `vexa-cli update-check [--url URL]`: asks the update server (aUrl, else the "UpdateURL" setting) for the latest
// version and prints the local version, the latest one, the package address when the update would be enabled, and
// the release note, cut as the window cuts it. Returns 0 on a successful check, 1 when it failed: the server cannot
// be reached, answers with an error, runs out the time limit or sends a reply past the size limit (the message on
// standard error).
int RunUpdateCheck(const std::optional<std::string>& aUrl);

} // namespace vexa::cli
