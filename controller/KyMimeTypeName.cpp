// Kind names from the freedesktop MIME database through Qt.
#include "controller/KyMimeTypeName.h"

#include <QLocale>
#include <QMimeDatabase>
#include <QMimeType>
#include <QString>
#include <sys/stat.h>

#include "support/KyUnicode.h"

namespace vexa
{

namespace
{

// QMimeType picks its comment by the default locale; the interface is Japanese whatever the desktop's language.
QString JapaneseComment(const QMimeType& aType)
{
    const QLocale previous;
    if (previous.language() == QLocale::Japanese)
        return aType.comment();
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    QString comment = aType.comment();
    QLocale::setDefault(previous);
    return comment;
}

} // namespace

std::u16string MimeTypeName(std::u16string_view aPath, std::u16string_view aExt, bool aIsFolder)
{
    struct stat status {
    };
    if (::stat(EncodeFileName(aPath).c_str(), &status) != 0)
        return {};
    const QMimeDatabase database;
    const QMimeType type = aIsFolder ? database.mimeTypeForName(QStringLiteral("inode/directory"))
                                     : database.mimeTypeForFile(u'x' + QString::fromStdU16String(std::u16string(aExt)),
                                                                QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return {};
    return JapaneseComment(type).toStdU16String();
}

} // namespace vexa
