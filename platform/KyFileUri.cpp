#include "platform/KyFileUri.h"

#include <string_view>

namespace vexa
{

std::string KyFileUri(const std::string& aPath)
{
    // Unreserved characters and the path's sub-delimiters stay, all else is escaped.
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    uri.reserve(uri.size() + aPath.size());
    for (const char character : aPath) {
        // Taken unsigned so that bytes above 0x7F give shifts and masks in the range 0 to 15.
        const auto byte = static_cast<unsigned char>(character);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')
            || std::string_view("-_.!~*'()/&=:@+$,").find(character) != std::string_view::npos;
        if (plain) {
            uri += character;
        } else {
            uri += '%';
            // Example: a space, byte 0x20, becomes "%20".
            uri += kHex[byte >> 4];
            uri += kHex[byte & 0x0F];
        }
    }
    return uri;
}

} // namespace vexa
