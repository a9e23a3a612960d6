/*
 * Shared tests for TKyRegistry on any TKySettingsStore: a table of cases, each writing values
 * through one registry, after which the fixture reopens the store from what was saved and a new
 * registry checks how each kind of value reads back. Reading a value as another kind must fall
 * back to the caller's default, with an integer read as a string and a decimal string read as an
 * integer as the exceptions. RunRegistryCases drives the table; RunKeyCases covers opening without
 * creation, deleting a key with its sub-keys, and a store made to fail by Break. A store joins the
 * tests by supplying a TStoreFactory that returns a new fixture for each case, so no case sees
 * another's values.
 */
#pragma once

// The reading rules of the settings access, as one table that runs against every settings store.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/KyRegistry.h"
#include "support/KySettingsStore.h"

namespace vexa::testing
{

// A store under test, with the means to start over from what it saved.
class TStoreFixture
{
public:
    virtual ~TStoreFixture() = default;
    // The store belongs to the fixture; a registry built on it must not outlive the fixture.
    virtual TKySettingsStore& Store() = 0;
    // Later calls of Store() give a store that knows only what the current one saved.
    virtual void Reopen() = 0;
    // From now on the store can neither be read nor written.
    virtual void Break() = 0;
};

using TStoreFactory = std::function<std::unique_ptr<TStoreFixture>()>;

// Write runs with the program's key already open; Check runs on a new registry after Reopen.
struct TRegistryCase {
    const char* Name;
    std::function<void(TKyRegistry&)> Write;
    std::function<void(TKyRegistry&)> Check;
};

// A sub-key path, used to prove that values written there do not show in the program's key and
// that deleting that key also removes it.
inline const std::u16string kOtherKey = u"Software\\Kestrin\\Vexa\\5\\Sub";

// All 256 byte values once each, so a store that drops or changes any byte, zero and line breaks
// included, fails the round trip.
inline std::vector<std::uint8_t> AllBytes()
{
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 256; ++i)
        bytes.push_back(static_cast<std::uint8_t>(i));
    return bytes;
}

// ReadBool is asked with both defaults, so a stored value cannot pass by matching the default;
// ReadStream must return false and empty a vector that started with two bytes.
inline void ExpectAllDefaults(TKyRegistry& aRegistry, const char16_t* aName)
{
    EXPECT_TRUE(aRegistry.ReadBool(aName, true));
    EXPECT_FALSE(aRegistry.ReadBool(aName, false));
    EXPECT_EQ(aRegistry.ReadByte(aName, 7), 7);
    EXPECT_EQ(aRegistry.ReadInteger(aName, -9), -9);
    EXPECT_EQ(aRegistry.ReadString(aName, u"d"), u"d");
    std::vector<std::uint8_t> stream{1, 2};
    EXPECT_FALSE(aRegistry.ReadStream(aName, stream));
    EXPECT_TRUE(stream.empty());
}

inline std::vector<TRegistryCase> RegistryCases()
{
    // Separators, quotes, brackets, an equals sign, a CR LF pair, Japanese and a trailing space,
    // any of which a text-based store might split on or trim.
    const std::u16string awkward = u"C:\\a, b;c \"q\" @at [5] =x\r\nD:\\日本語\\ ";
    // Holds a lone low surrogate, which is not valid UTF-16 on its own and must still come back as
    // the same units.
    const std::u16string undecodable = std::u16string(u"/home/u/caf") + char16_t(0xDCE9) + u".txt\r\n";
    // A three-unit text starting with U+0001, which must come back as written.
    const std::u16string marked = std::u16string(1, char16_t(0x0001)) + u"41";
    return {
        {"missing values read as their defaults",
         [](TKyRegistry&) {},
         [](TKyRegistry& r) {
             ExpectAllDefaults(r, u"Missing");
         }},
        {"integer 300: byte keeps the low 8 bits",
         [](TKyRegistry& r) {
             r.WriteInteger(u"N", 300);
         },
         [](TKyRegistry& r) {
             EXPECT_EQ(r.ReadInteger(u"N", 0), 300);
             // 300 is 0x12C; its low 8 bits, 0x2C, are 44.
             EXPECT_EQ(r.ReadByte(u"N", 0), 44);
             EXPECT_TRUE(r.ReadBool(u"N", false));
         }},
        {"negative and extreme integers",
         [](TKyRegistry& r) {
             r.WriteInteger(u"Minus", -1);
             r.WriteInteger(u"Min", INT32_MIN);
             r.WriteInteger(u"Max", INT32_MAX);
         },
         [](TKyRegistry& r) {
             EXPECT_EQ(r.ReadInteger(u"Minus", 0), -1);
             // -1 read as a byte is 255, its low 8 bits.
             EXPECT_EQ(r.ReadByte(u"Minus", 0), 255);
             EXPECT_EQ(r.ReadInteger(u"Min", 0), INT32_MIN);
             EXPECT_EQ(r.ReadInteger(u"Max", 0), INT32_MAX);
         }},
        {"Booleans are 0 and 1; any non-zero integer is true",
         [](TKyRegistry& r) {
             r.WriteBool(u"T", true);
             r.WriteBool(u"F", false);
             r.WriteInteger(u"Two", 2);
         },
         [](TKyRegistry& r) {
             EXPECT_TRUE(r.ReadBool(u"T", false));
             EXPECT_FALSE(r.ReadBool(u"F", true));
             // Booleans are stored as the integers 1 and 0.
             EXPECT_EQ(r.ReadInteger(u"T", 9), 1);
             EXPECT_EQ(r.ReadInteger(u"F", 9), 0);
             EXPECT_TRUE(r.ReadBool(u"Two", false));
         }},
        {"bytes are written as integers",
         [](TKyRegistry& r) {
             r.WriteByte(u"B", 200);
         },
         [](TKyRegistry& r) {
             EXPECT_EQ(r.ReadByte(u"B", 0), 200);
             EXPECT_EQ(r.ReadInteger(u"B", 0), 200);
         }},
        {"a string is not an integer or a stream",
         [](TKyRegistry& r) {
             r.WriteString(u"S", u"Vexa");
         },
         [](TKyRegistry& r) {
             EXPECT_EQ(r.ReadString(u"S", u"d"), u"Vexa");
             EXPECT_EQ(r.ReadInteger(u"S", -9), -9);
             EXPECT_EQ(r.ReadByte(u"S", 7), 7);
             // A string is not a Boolean either: the default true comes back.
             EXPECT_TRUE(r.ReadBool(u"S", true));
             std::vector<std::uint8_t> stream;
             EXPECT_FALSE(r.ReadStream(u"S", stream));
         }},
        {"an empty string reads as the default",
         [](TKyRegistry& r) {
             r.WriteString(u"Empty", u"");
         },
         [](TKyRegistry& r) {
             // An empty string cannot be told from a missing one: the default is returned.
             EXPECT_EQ(r.ReadString(u"Empty", u"d"), u"d");
             EXPECT_EQ(r.ReadString(u"Empty", u""), u"");
         }},
        {"texts with separators, quotes, line breaks and Japanese come back unchanged",
         [=](TKyRegistry& r) {
             r.WriteString(u"Awkward", awkward);
         },
         [=](TKyRegistry& r) {
             EXPECT_EQ(r.ReadString(u"Awkward", u""), awkward);
         }},
        {"a file name with an undecodable byte comes back unchanged",
         [=](TKyRegistry& r) {
             r.WriteString(u"History", undecodable);
             r.WriteString(u"Marked", marked);
         },
         [=](TKyRegistry& r) {
             EXPECT_EQ(r.ReadString(u"History", u""), undecodable);
             EXPECT_EQ(r.ReadString(u"Marked", u""), marked);
         }},
        {"a decimal string reads as an integer, an integer as its text",
         [](TKyRegistry& r) {
             r.WriteString(u"Twelve", u"12");
             r.WriteString(u"NotNumber", u"12x");
             // One more than INT32_MAX, so it is out of range and reads as the default.
             r.WriteString(u"Huge", u"2147483648");
             r.WriteInteger(u"Version", 51);
         },
         [](TKyRegistry& r) {
             EXPECT_EQ(r.ReadInteger(u"Twelve", 0), 12);
             EXPECT_EQ(r.ReadInteger(u"NotNumber", -9), -9);
             EXPECT_EQ(r.ReadInteger(u"Huge", -9), -9);
             // An integer read as a string gives its decimal text.
             EXPECT_EQ(r.ReadString(u"Version", u""), u"51");
         }},
        {"a stream comes back byte for byte and is not an integer or a string",
         [](TKyRegistry& r) {
             r.WriteStream(u"Bin", AllBytes());
         },
         [](TKyRegistry& r) {
             std::vector<std::uint8_t> stream;
             EXPECT_TRUE(r.ReadStream(u"Bin", stream));
             EXPECT_EQ(stream, AllBytes());
             EXPECT_EQ(r.ReadInteger(u"Bin", -9), -9);
             EXPECT_EQ(r.ReadString(u"Bin", u"d"), u"d");
             EXPECT_TRUE(r.ReadBool(u"Bin", true));
         }},
        {"a zero-length stream exists and is empty",
         [](TKyRegistry& r) {
             r.WriteStream(u"EmptyBin", std::vector<std::uint8_t>());
         },
         [](TKyRegistry& r) {
             // Starts non-empty, so a true result with an empty vector shows the stored stream was
             // read and replaced the contents.
             std::vector<std::uint8_t> stream{9};
             EXPECT_TRUE(r.ReadStream(u"EmptyBin", stream));
             EXPECT_TRUE(stream.empty());
         }},
        {"the last write decides the kind",
         [](TKyRegistry& r) {
             r.WriteInteger(u"V", 5);
             r.WriteString(u"V", u"abc");
         },
         [](TKyRegistry& r) {
             // After a string overwrote the integer, the integer read falls back to its default.
             EXPECT_EQ(r.ReadInteger(u"V", -9), -9);
             EXPECT_EQ(r.ReadString(u"V", u""), u"abc");
         }},
        {"values of another key are not seen",
         [](TKyRegistry& r) {
             // This case leaves the sub-key open; RunRegistryCases's own CloseKey then closes it.
             ASSERT_TRUE(r.CloseKey());
             ASSERT_TRUE(r.OpenKey(kOtherKey, true));
             r.WriteInteger(u"Elsewhere", 1);
         },
         [](TKyRegistry& r) {
             ExpectAllDefaults(r, u"Elsewhere");
         }},
    };
}

// Each case writes into the program's key, closes it, starts over from what was saved and checks.
inline void RunRegistryCases(const TStoreFactory& aFactory)
{
    // Each case gets a new fixture, so values from earlier cases cannot leak in.
    for (const TRegistryCase& registryCase : RegistryCases()) {
        SCOPED_TRACE(registryCase.Name);
        const std::unique_ptr<TStoreFixture> fixture = aFactory();
        {
            TKyRegistry registry(fixture->Store());
            ASSERT_TRUE(registry.OpenKey(kKyRegistryKey, true));
            registryCase.Write(registry);
            // Writes are saved when the key is closed, so a failed close would leave nothing to
            // reopen.
            ASSERT_TRUE(registry.CloseKey());
        }
        fixture->Reopen();
        TKyRegistry registry(fixture->Store());
        // Opened without creation: a key that got values exists.
        if (!registry.OpenKey(kKyRegistryKey, false)) {
            // Cases that write nothing into this key leave it absent; creating it lets their
            // checks read from an open, empty key.
            ASSERT_TRUE(registry.OpenKey(kKyRegistryKey, true));
        }
        registryCase.Check(registry);
        ASSERT_TRUE(registry.CloseKey());
    }
}

// Key handling and store failures, shared by every store.
inline void RunKeyCases(const TStoreFactory& aFactory)
{
    {
        SCOPED_TRACE("a missing key is not opened without creation, and reads give defaults");
        const auto fixture = aFactory();
        TKyRegistry registry(fixture->Store());
        EXPECT_FALSE(registry.OpenKey(kKyRegistryKey, false));
        // Reads with no key opened give defaults rather than failing.
        ExpectAllDefaults(registry, u"Version");
    }
    {
        SCOPED_TRACE("deleting the key wipes its values and sub-keys; the key is made again on opening");
        const auto fixture = aFactory();
        TKyRegistry registry(fixture->Store());
        ASSERT_TRUE(registry.OpenKey(kOtherKey, true));
        registry.WriteInteger(u"Deep", 1);
        ASSERT_TRUE(registry.CloseKey());
        ASSERT_TRUE(registry.OpenKey(kKyRegistryKey, true));
        registry.WriteInteger(u"Version", 50);
        registry.WriteString(u"Caption", u"x");
        ASSERT_TRUE(registry.CloseKey());
        EXPECT_TRUE(registry.DeleteKey(kKyRegistryKey));
        // The second delete fails because the key is already gone.
        EXPECT_FALSE(registry.DeleteKey(kKyRegistryKey));
        fixture->Reopen();
        TKyRegistry reopened(fixture->Store());
        // The sub-key went with its parent.
        EXPECT_FALSE(reopened.OpenKey(kOtherKey, false));
        ASSERT_TRUE(reopened.OpenKey(kKyRegistryKey, true));
        // Reopened with creation, the key is new and empty, so the old Version 50 is gone and the
        // default comes back.
        EXPECT_EQ(reopened.ReadInteger(u"Version", 51), 51);
        EXPECT_EQ(reopened.ReadString(u"Caption", u"d"), u"d");
        ASSERT_TRUE(reopened.CloseKey());
    }
    {
        SCOPED_TRACE("a store that cannot be read gives defaults; unsaved writes show at CloseKey");
        const auto fixture = aFactory();
        {
            TKyRegistry registry(fixture->Store());
            ASSERT_TRUE(registry.OpenKey(kKyRegistryKey, true));
            registry.WriteInteger(u"Version", 51);
            ASSERT_TRUE(registry.CloseKey());
        }
        // Breaks the store after the first registry saved Version 51.
        fixture->Break();
        TKyRegistry registry(fixture->Store());
        // Fails even with creation asked for, and the read then gives the default, not the saved
        // 51.
        EXPECT_FALSE(registry.OpenKey(kKyRegistryKey, true));
        EXPECT_EQ(registry.ReadInteger(u"Version", 7), 7);
        registry.WriteInteger(u"Version", 52);
        // The write itself reports nothing; its failure first shows as false from CloseKey.
        EXPECT_FALSE(registry.CloseKey());
    }
}

} // namespace vexa::testing
