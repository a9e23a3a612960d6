#include "ui/KyImageList.h"

#include <array>

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include "ui/KyImageListPictures.h"

namespace vexa
{

namespace
{

// Standard icon names of the freedesktop naming rules (and the common extensions of the big themes) by index,
// first found wins. The sort marks and the two folder searches have no standard name that says what they
// mean: they are always the program's own.
using TThemeNames = std::array<const char*, 3>;
constexpr std::array<TThemeNames, TKyImageList::Count> kThemeNames = {{
    {"edit-find", "system-search"}, // search
    {"view-refresh"}, // reload
    {"preferences-system", "configure", "document-properties"}, // settings
    {"folder"},
    {"text-x-generic"}, // file
    {}, // sort mark, ascending
    {}, // sort mark, descending
    {"view-filter"}, // command option
    {"go-previous"}, // back
    {"go-next"}, // forward
    {"go-up"}, // upper folder
    {"drive-harddisk"}, // search the whole catalogue
    {"list-add"}, // add
    {}, // search in the active folder
    {}, // search with sub-folders
    {"view-list-details"}, // detail view
    {"view-list-icons"}, // thumbnail view
    {"folder-open"}, // folder view
    {"process-stop"}, // scan running
}};

// A theme may name an icon and still draw nothing at this size (an empty or broken file).
bool PaintsSomething(const QIcon& aIcon)
{
    const QImage image = aIcon.pixmap(TKyImageList::Size, TKyImageList::Size).toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return true;
    return false;
}

QIcon ThemeIcon(std::int32_t aIndex)
{
    for (const char* name : kThemeNames[static_cast<std::size_t>(aIndex)]) {
        if (!name)
            break;
        const QString themeName = QString::fromLatin1(name);
        if (!QIcon::hasThemeIcon(themeName))
            continue;
        QIcon icon = QIcon::fromTheme(themeName);
        if (PaintsSomething(icon))
            return icon;
    }
    return {};
}

} // namespace

TKyImageList::TKyImageList(bool aUseTheme)
{
    for (std::int32_t index = 0; index < Count; ++index) {
        const auto slot = static_cast<std::size_t>(index);
        if (aUseTheme)
            fIcons[slot] = ThemeIcon(index);
        fFromTheme[slot] = !fIcons[slot].isNull();
        if (!fFromTheme[slot])
            fIcons[slot] = DrawnIcon(index);
    }
}

QIcon TKyImageList::Icon(std::int32_t aIndex) const
{
    if (aIndex < 0 || aIndex >= Count)
        return {};
    return fIcons[static_cast<std::size_t>(aIndex)];
}

bool TKyImageList::FromTheme(std::int32_t aIndex) const
{
    return aIndex >= 0 && aIndex < Count && fFromTheme[static_cast<std::size_t>(aIndex)];
}

QIcon TKyImageList::DrawnIcon(std::int32_t aIndex)
{
    if (aIndex < 0 || aIndex >= Count)
        return {};
    QIcon icon;
    // device pixel ratios 1, 1.5, 2 and 3; Qt picks the nearest and scales the rest
    for (const int pixels : {Size, Size * 3 / 2, Size * 2, Size * 3}) {
        QPixmap pixmap(pixels, pixels);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.scale(pixels / qreal(Size), pixels / qreal(Size));
        DrawImageListPicture(painter, aIndex);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace vexa
