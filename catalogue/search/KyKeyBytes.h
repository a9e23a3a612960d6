#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vexa
{

// Search keys as the search index keeps them: UTF-8, a third smaller than UTF-16 for the names of a typical
// disk and scanned a byte at a time. Any UTF-16 text has a byte form and maps back: a surrogate pair is one
// four-byte character, a lone surrogate a three-byte form of its own (as UTF-8 would write the code point).
// A word's bytes occur in a key's bytes exactly where its units occur in the key's units, unless the word
// begins with a low surrogate or ends with a high one (it could then match half of a pair): see
// KeyBytesMatchLikeUnits.

// The length of aText's byte form.
std::size_t KeyBytesLength(std::u16string_view aText) noexcept;
// Writes aText's byte form to aOut, which has room for KeyBytesLength(aText) bytes (at most three per unit);
// returns the end.
char* WriteKeyBytes(std::u16string_view aText, char* aOut) noexcept;
std::string KeyBytes(std::u16string_view aText);
// The units a byte form was made from.
std::u16string KeyFromBytes(std::string_view aBytes);
// Whether searching for aWord's byte form finds exactly the keys that hold aWord's units.
bool KeyBytesMatchLikeUnits(std::u16string_view aWord) noexcept;

} // namespace vexa
