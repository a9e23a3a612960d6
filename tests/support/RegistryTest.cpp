#include <memory>

#include <gtest/gtest.h>

#include "support/KyMemorySettingsStore.h"
#include "tests/support/RegistryCases.h"

namespace vexa
{
namespace
{

class TMemoryStoreFixture final : public testing::TStoreFixture
{
public:
    TKySettingsStore& Store() override { return fStore; }
    void Reopen() override { }
    void Break() override
    {
        fStore.SetFailReads(true);
        fStore.SetFailWrites(true);
    }

private:
    TKyMemorySettingsStore fStore;
};

std::unique_ptr<testing::TStoreFixture> MakeMemoryStore()
{
    return std::make_unique<TMemoryStoreFixture>();
}

TEST(RegistryTest, ReadingRulesOnMemoryStore)
{
    testing::RunRegistryCases(MakeMemoryStore);
}

TEST(RegistryTest, KeysAndFailuresOnMemoryStore)
{
    testing::RunKeyCases(MakeMemoryStore);
}

TEST(RegistryTest, ReadsWithoutOpenKeyGiveDefaultsAndWritesFail)
{
    TKyMemorySettingsStore store;
    TKyRegistry registry(store);
    registry.WriteInteger(u"Version", 51);
    EXPECT_FALSE(registry.CloseKey());
    EXPECT_EQ(registry.ReadInteger(u"Version", 7), 7);
}

} // namespace
} // namespace vexa
