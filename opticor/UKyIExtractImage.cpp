#include "opticor/UKyIExtractImage.h"

#include "platform/KyThumbnailProvider.h"

namespace vexa
{

bool ExtractImage(std::u16string_view AFileName, TKyPicture& ABitmap, std::uint32_t AFlags)
{
    static_cast<void>(AFlags);
    // One for the process: it reads the registered thumbnailers once.
    static TKyThumbnailProvider provider;
    return provider.GetThumbnail(AFileName, ABitmap);
}

} // namespace vexa
