#pragma once

#include <string>

namespace vexa::testing
{

// Makes a temporary home for the whole test run, named aPrefix and a unique tail in the system's temporary folder,
// with its XDG folders, and points HOME and XDG_* into it. Called first thing in main(), before anything reads
// them; processes the tests start inherit them. False when the home cannot be made.
bool SetUpTestHome(const std::string& aPrefix);
// Removes the home with everything in it, at the end of the run.
void RemoveTestHome();

// The temporary home of the test run (bytes); HOME and the XDG folders point into it.
const std::string& TestHome();
// A new empty folder below the home, left for the run's end to remove.
std::string MakeTestFolder();

} // namespace vexa::testing
