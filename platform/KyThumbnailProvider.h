#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "support/KyPicture.h"

namespace vexa
{

// The desktop's thumbnail of a file or folder, in this order: the freedesktop thumbnail cache when it holds an
// up-to-date picture, Qt's image readers, then the thumbnailer programs registered for the file's type. A folder
// gets the folder picture of the icon theme. Main thread only; needs a QGuiApplication.
class TKyThumbnailProvider final
{
public:
    static constexpr std::chrono::milliseconds kDefaultTimeLimit{10000};

    TKyThumbnailProvider();
    ~TKyThumbnailProvider();
    TKyThumbnailProvider(const TKyThumbnailProvider&) = delete;
    TKyThumbnailProvider& operator=(const TKyThumbnailProvider&) = delete;

    // aBmp's size is the room the picture must fit. On success aBmp becomes the picture, scaled down to fit with
    // its aspect ratio kept (never enlarged), and true is returned; otherwise aBmp is left as it was.
    [[nodiscard]] bool GetThumbnail(std::u16string_view aPath, TKyPicture& aBmp);

    // A thumbnailer still running after this time is killed, with everything it started.
    void SetTimeLimit(std::chrono::milliseconds aValue) noexcept { fTimeLimit = aValue; }

private:
    struct TThumbnailer {
        std::string Program; // absolute path of the program, found when the entry was read
        std::vector<std::string> Arguments; // the Exec words after the program, field codes not yet replaced
        std::vector<std::string> MimeTypes;
    };

    void LoadThumbnailers();
    bool RunThumbnailer(const TThumbnailer& aThumbnailer, const std::string& aPath, int aSize, TKyPicture& aBmp);

    std::chrono::milliseconds fTimeLimit = kDefaultTimeLimit;
    bool fThumbnailersLoaded = false;
    std::vector<TThumbnailer> fThumbnailers; // in the order of precedence
};

// Splits a desktop-entry Exec value into words: blanks separate, double quotes group, and inside quotes a
// backslash escapes the next character. False for an unterminated quote.
bool KySplitExec(std::string_view aExec, std::vector<std::string>& aWords);

} // namespace vexa
