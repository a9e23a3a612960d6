#pragma once

#include <functional>
#include <map>
#include <string>

class QWidget;

namespace vexa::gallery
{

// Makes one widget of the window filled with sample data, as a top-level window; the gallery shows it.
using TPageFactory = std::function<QWidget*()>;

// Every page of the gallery by name; each page file adds itself through a TGalleryPage at start-up.
std::map<std::string, TPageFactory>& GalleryPages();

struct TGalleryPage {
    TGalleryPage(const std::string& aName, TPageFactory aFactory) { GalleryPages()[aName] = std::move(aFactory); }
};

} // namespace vexa::gallery
