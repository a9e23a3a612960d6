/*
 * Turns stored values into the types callers ask for. Integer reads go through ReadIntegerValue,
 * which accepts an integer or its decimal text, and each typed reader falls back to its default on
 * any failure. Each write builds a value of one kind and hands it to the store.
 */
#include "support/KyRegistry.h"

#include "support/KestrinUtil.h"

namespace vexa
{

bool TKyRegistry::ReadIntegerValue(std::u16string_view aName, std::int32_t& aValue)
{
    TKySettingsValue value;
    if (!fStore.ReadValue(aName, value))
        return false;
    switch (value.Kind) {
    case TKySettingsKind::skInteger:
        aValue = value.Integer;
        return true;
    case TKySettingsKind::skString:
        // A store may keep integers as text, so a string value is parsed as a decimal number.
        return KyParseDecimal(value.String, aValue);
    case TKySettingsKind::skBinary:
        break;
    }
    return false;
}

bool TKyRegistry::ReadBool(std::u16string_view aName, bool aDefault)
{
    std::int32_t value = 0;
    return ReadIntegerValue(aName, value) ? value != 0 : aDefault;
}

std::uint8_t TKyRegistry::ReadByte(std::u16string_view aName, std::uint8_t aDefault)
{
    std::int32_t value = 0;
    // Only the low byte is kept: 300 reads as 44, and -1 as 255.
    return ReadIntegerValue(aName, value) ? static_cast<std::uint8_t>(value & 0xFF) : aDefault;
}

std::int32_t TKyRegistry::ReadInteger(std::u16string_view aName, std::int32_t aDefault)
{
    std::int32_t value = 0;
    return ReadIntegerValue(aName, value) ? value : aDefault;
}

std::u16string TKyRegistry::ReadString(std::u16string_view aName, std::u16string_view aDefault)
{
    TKySettingsValue value;
    if (fStore.ReadValue(aName, value)) {
        // An empty string falls through to aDefault.
        if (value.Kind == TKySettingsKind::skString && !value.String.empty())
            return std::move(value.String);
        if (value.Kind == TKySettingsKind::skInteger) {
            // An integer is turned back into text, -5 into u"-5"; the digits and sign are ASCII,
            // so widening each char gives the same units.
            const std::string digits = std::to_string(value.Integer);
            return std::u16string(digits.begin(), digits.end());
        }
    }
    return std::u16string(aDefault);
}

bool TKyRegistry::ReadStream(std::u16string_view aName, std::vector<std::uint8_t>& aStream)
{
    // Cleared first, so every false return leaves aStream empty.
    aStream.clear();
    TKySettingsValue value;
    if (!fStore.ReadValue(aName, value) || value.Kind != TKySettingsKind::skBinary)
        return false;
    aStream = std::move(value.Binary);
    return true;
}

void TKyRegistry::WriteInteger(std::u16string_view aName, std::int32_t aValue)
{
    TKySettingsValue value;
    value.Kind = TKySettingsKind::skInteger;
    value.Integer = aValue;
    fStore.WriteValue(aName, value);
}

void TKyRegistry::WriteString(std::u16string_view aName, std::u16string_view aValue)
{
    TKySettingsValue value;
    value.Kind = TKySettingsKind::skString;
    value.String = aValue;
    fStore.WriteValue(aName, value);
}

void TKyRegistry::WriteStream(std::u16string_view aName, std::span<const std::uint8_t> aStream)
{
    TKySettingsValue value;
    value.Kind = TKySettingsKind::skBinary;
    // The bytes are copied because the span does not own them.
    value.Binary.assign(aStream.begin(), aStream.end());
    fStore.WriteValue(aName, value);
}

} // namespace vexa
