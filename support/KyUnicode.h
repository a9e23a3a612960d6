#pragma once

#include <string>
#include <string_view>

namespace vexa
{

// File names and command-line words are bytes; texts are UTF-16. The conversion is lossless both ways:
// valid UTF-8 decodes normally, every other byte b becomes the lone surrogate U+DC00 + b and maps back to b.
std::u16string DecodeFileName(std::string_view aBytes);
// The same into aText (replacing its contents), so that a caller converting many names reuses one buffer.
void DecodeFileNameInto(std::string_view aBytes, std::u16string& aText);
std::string EncodeFileName(std::u16string_view aText);

// The same conversions under the names used for user-visible texts (messages, standard output).
inline std::u16string Utf8ToText(std::string_view aUtf8)
{
    return DecodeFileName(aUtf8);
}
inline std::string TextToUtf8(std::u16string_view aText)
{
    return EncodeFileName(aText);
}

} // namespace vexa
