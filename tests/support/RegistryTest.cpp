/*
 * Runs the shared registry tests on the in-memory settings store, and checks a registry used
 * without OpenKey. The memory fixture keeps one store for its whole life, so Reopen does nothing
 * and the checks read the same object that was written; Break makes both reads and writes fail.
 */
#include <memory>

#include <gtest/gtest.h>

#include "support/KyMemorySettingsStore.h"
#include "tests/support/RegistryCases.h"

namespace vexa::testing
{
namespace
{

class TMemoryStoreFixture final : public TStoreFixture
{
public:
    TKySettingsStore& Store() override { return fStore; }
    // Nothing to reload: the in-memory store is the same object before and after.
    void Reopen() override { }
    void Break() override
    {
        fStore.SetFailReads(true);
        fStore.SetFailWrites(true);
    }

private:
    TKyMemorySettingsStore fStore;
};

std::unique_ptr<TStoreFixture> MakeMemoryStore()
{
    return std::make_unique<TMemoryStoreFixture>();
}

TEST(RegistryTest, ReadingRulesOnMemoryStore)
{
    RunRegistryCases(MakeMemoryStore);
}

TEST(RegistryTest, KeysAndFailuresOnMemoryStore)
{
    RunKeyCases(MakeMemoryStore);
}

TEST(RegistryTest, ReadsWithoutOpenKeyGiveDefaultsAndWritesFail)
{
    TKyMemorySettingsStore store;
    TKyRegistry registry(store);
    // No key was opened, so this write cannot be saved and CloseKey reports false; the read
    // afterwards gives the default.
    registry.WriteInteger(u"Version", 51);
    EXPECT_FALSE(registry.CloseKey());
    EXPECT_EQ(registry.ReadInteger(u"Version", 7), 7);
}

} // namespace
} // namespace vexa::testing
