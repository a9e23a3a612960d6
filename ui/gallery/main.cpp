#include <cstdio>

#include <QApplication>
#include <QWidget>

#include "ui/KyQtTranslations.h"
#include "ui/gallery/GalleryPages.h"

namespace vexa::gallery
{

std::map<std::string, TPageFactory>& GalleryPages()
{
    static std::map<std::string, TPageFactory> pages;
    return pages;
}

} // namespace vexa::gallery

// vexa-gallery WIDGET: shows that widget by itself until its window is closed; without an argument, lists them.
int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    vexa::InstallQtTranslations(application);
    const auto& pages = vexa::gallery::GalleryPages();
    const auto page = argc == 2 ? pages.find(argv[1]) : pages.end();
    if (page == pages.end()) {
        std::fputs("使い方: vexa-gallery ウィジェット名\nウィジェット名:", stderr);
        for (const auto& [name, factory] : pages)
            std::fprintf(stderr, " %s", name.c_str());
        std::fputs("\n", stderr);
        return 2;
    }
    QWidget* widget = page->second();
    widget->setAttribute(Qt::WA_DeleteOnClose);
    widget->show();
    return application.exec();
}
