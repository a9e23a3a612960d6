#include "ui/KyQtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace vexa
{

void InstallQtTranslations(QCoreApplication& aApplication)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // qt_ja pulls in qtbase_ja and the other modules' catalogues the package ships.
    auto* translator = new QTranslator(&aApplication);
    if (translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qt"), QStringLiteral("_"), folder))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

} // namespace vexa
