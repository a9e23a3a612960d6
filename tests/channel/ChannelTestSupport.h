#pragma once

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/TestTempFolder.h"

namespace vexa::testing
{

// Each test gets its own XDG_RUNTIME_DIR, so nothing it leaves behind reaches the next test or the user's session.
class TChannelTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::string RuntimeFolder() const { return fBase + "/vexa"; } // the runtime folder the channel derives
    std::string fBase;

private:
    std::unique_ptr<TTempFolder> fFolder;
    std::string fSavedRuntime;
    bool fHadRuntime = false;
};

// Runs aChild in a forked process and returns its exit status (-1 when it did not exit normally). The child
// must not touch GoogleTest; its return value is its exit status.
int RunInChild(const std::function<int()>& aChild);

// Starts aChild in a forked process and returns its pid; WaitChild collects its exit status.
int StartChild(const std::function<int()>& aChild);
int WaitChild(int aPid);

// True when the tests may change file owners (they run as root).
bool CanChangeOwners();
inline constexpr unsigned kOtherUser = 65534; // nobody

} // namespace vexa::testing
