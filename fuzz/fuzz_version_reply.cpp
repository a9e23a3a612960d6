// The version file from the update server: any bytes give lines without line ends, every "$version" and "$url"
// line leaves the note, the first of each is the one taken, and the note's lines are the others in their order.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "update/KyVersionReply.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize)
{
    using namespace vexa;
    const std::span<const std::uint8_t> bytes(aData, aSize);
    const std::u16string text = DecodeVersionFile(bytes);
    if (text.size() > aSize)
        std::abort(); // no encoding gives more units than bytes
    const std::vector<std::u16string> lines = SplitVersionLines(text);
    std::u16string firstVersion(kKyUnknownVersion);
    std::u16string firstUrl;
    bool versionSeen = false;
    bool urlSeen = false;
    std::vector<std::u16string> note;
    for (const std::u16string& line : lines) {
        if (line.find_first_of(u"\r\n") != std::u16string::npos)
            std::abort();
        std::u16string name;
        std::u16string value;
        GetNameValue(line, name, value);
        if (!name.empty() && name.size() + 1 + value.size() != line.size())
            std::abort(); // nothing is trimmed
        if (name == u"$version") {
            if (!versionSeen)
                firstVersion = value;
            versionSeen = true;
        } else if (name == u"$url") {
            if (!urlSeen)
                firstUrl = value;
            urlSeen = true;
        } else {
            note.push_back(line);
        }
    }
    const TKyVersionReply reply = ParseVersionReply(bytes);
    if (reply.NewVersion != firstVersion || reply.ZipURL != firstUrl || reply.ReleaseNote != note)
        std::abort();
    // Lines joined again split into the same lines, unless the last is empty (an ending at the end opens none).
    if (!lines.empty() && !lines.back().empty()) {
        std::u16string joined;
        for (const std::u16string& line : lines)
            joined += line + u"\r\n";
        if (SplitVersionLines(joined) != lines)
            std::abort();
    }
    return 0;
}
