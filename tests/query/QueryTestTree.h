/*
 * Lets query tests look up a catalogue entry by its UTF-8 path.
 */
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "catalogue/KyVexaBase.h"
#include "support/KyUnicode.h"
#include "tests/catalogue/EntryTree.h"
#include "tests/catalogue/TestTrees.h"

namespace vexa::testing
{

inline TKyFile* EntryAt(const TVexaBase& aBase, const std::string& aPath)
{
    TKyFile* file = aBase.GetFileFromPath(Utf8ToText(aPath));
    // Non-fatal: the test goes on with the null, and the message names the path.
    EXPECT_NE(file, nullptr) << aPath;
    return file;
}

} // namespace vexa::testing
