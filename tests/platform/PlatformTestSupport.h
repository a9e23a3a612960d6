#pragma once

#include <string>

namespace vexa::testing
{

// The temporary home of the test run (bytes); HOME and the XDG folders point into it.
const std::string& TestHome();
// A new empty folder below the home, left for the run's end to remove.
std::string MakeTestFolder();

} // namespace vexa::testing
