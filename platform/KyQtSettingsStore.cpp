#include "platform/KyQtSettingsStore.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QStringList>
#include <QVariant>
#include <sys/stat.h>

#include "support/KyMemorySettingsStore.h"
#include "support/KyUnicode.h"

namespace vexa
{

namespace
{

constexpr std::u16string_view kFileKey = u"Software\\Kestrin\\Vexa";
constexpr char16_t kBytesMarker = 0x0001;
constexpr char kNotAFile[] = "設定ファイルが通常のファイルではないため、読み書きせずに既定の設定を使います：";

// The group of the file that stands for aPath, with '/' between its parts; false for a key outside the file.
bool KeyToGroup(std::u16string_view aPath, QString& aGroup)
{
    const std::u16string path = KyNormalizeKeyPath(aPath);
    if (path == kFileKey) {
        aGroup.clear();
        return true;
    }
    if (!path.starts_with(kFileKey) || path[kFileKey.size()] != u'\\')
        return false;
    aGroup = QString::fromStdU16String(path.substr(kFileKey.size() + 1));
    aGroup.replace(u'\\', u'/');
    return true;
}

bool IsValidUtf16(std::u16string_view aText) noexcept
{
    for (std::size_t i = 0; i < aText.size(); ++i) {
        const char16_t unit = aText[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < aText.size() && aText[i + 1] >= 0xDC00
            && aText[i + 1] <= 0xDFFF) {
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

// INI files are UTF-8, which cannot carry lone surrogates; such a text goes as its file-name bytes.
QString EncodeText(std::u16string_view aText)
{
    if (IsValidUtf16(aText) && (aText.empty() || aText.front() != kBytesMarker))
        return QString::fromStdU16String(std::u16string(aText));
    const std::string bytes = EncodeFileName(aText);
    return QChar(kBytesMarker)
        + QString::fromLatin1(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toPercentEncoding());
}

std::u16string DecodeText(const QString& aText)
{
    if (!aText.startsWith(QChar(kBytesMarker)))
        return aText.toStdU16String();
    const QByteArray bytes = QByteArray::fromPercentEncoding(aText.mid(1).toLatin1());
    return DecodeFileName(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

bool GroupExists(QSettings& aSettings, const QString& aGroup)
{
    if (aGroup.isEmpty())
        return true;
    aSettings.beginGroup(aGroup);
    const bool exists = !aSettings.allKeys().isEmpty();
    aSettings.endGroup();
    return exists;
}

} // namespace

TKyQtSettingsStore::TKyQtSettingsStore()
    : TKyQtSettingsStore(DefaultFileName())
{
}

TKyQtSettingsStore::TKyQtSettingsStore(QString aFileName)
    : fFileName(std::move(aFileName))
{
}

TKyQtSettingsStore::~TKyQtSettingsStore() = default;

QString TKyQtSettingsStore::DefaultFileName()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Kestrin/Vexa.conf");
}

bool TKyQtSettingsStore::CheckFile()
{
    // QSettings reads the whole file as it is made: a FIFO would block for good, a device would be read as
    // settings and written over. A missing file is made on the first write.
    struct stat status = {};
    fErrorText.clear();
    if (::stat(QFile::encodeName(fFileName).constData(), &status) != 0 || S_ISREG(status.st_mode))
        return true;
    fErrorText = QString::fromUtf8(kNotAFile) + fFileName;
    return false;
}

bool TKyQtSettingsStore::RemoveStaleLock(const QString& aFileName)
{
    // QSettings writes under "<file>.lock" and waits while it exists, for an empty one (its writer killed before
    // writing its id) until it is 30 s old. A writer takes a lock on that file right after making it and keeps it
    // to the end, so one that can be taken has no writer left; QLockFile removes it only then.
    const QString lock = aFileName + QStringLiteral(".lock");
    return QFileInfo::exists(lock) && QLockFile(lock).removeStaleLockFile();
}

bool TKyQtSettingsStore::OpenKey(std::u16string_view aPath, bool aCanCreate)
{
    fSettings.reset();
    fWriteFailed = false;
    fErrorText.clear();
    QString group;
    if (!KeyToGroup(aPath, group) || !CheckFile())
        return false;
    auto settings = std::make_unique<QSettings>(fFileName, QSettings::IniFormat);
    if (settings->status() == QSettings::AccessError)
        return false;
    if (!aCanCreate && !GroupExists(*settings, group))
        return false;
    if (!group.isEmpty())
        settings->beginGroup(group);
    fSettings = std::move(settings);
    return true;
}

bool TKyQtSettingsStore::CloseKey()
{
    if (!fSettings) {
        const bool saved = !fWriteFailed;
        fWriteFailed = false;
        return saved;
    }
    RemoveStaleLock(fFileName);
    fSettings->sync();
    // A damaged file shows as a format error when it is read again before writing; QSettings still replaces it, but
    // keeps that first error and would hide a later one, so the file must then at least be writable.
    const QSettings::Status status = fSettings->status();
    const QFileInfo file(fFileName);
    const bool saved =
        status == QSettings::NoError || (status == QSettings::FormatError && file.isFile() && file.isWritable());
    fSettings.reset();
    return saved;
}

bool TKyQtSettingsStore::DeleteKey(std::u16string_view aPath)
{
    fErrorText.clear();
    QString group;
    if (!KeyToGroup(aPath, group) || !CheckFile())
        return false;
    RemoveStaleLock(fFileName);
    QSettings settings(fFileName, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError && settings.status() != QSettings::FormatError)
        return false;
    if (group.isEmpty()) {
        settings.clear();
    } else {
        if (!GroupExists(settings, group))
            return false;
        settings.remove(group);
    }
    settings.sync();
    return settings.status() == QSettings::NoError || settings.status() == QSettings::FormatError;
}

bool TKyQtSettingsStore::ReadValue(std::u16string_view aName, TKySettingsValue& aValue)
{
    if (!fSettings)
        return false;
    const QVariant value = fSettings->value(QString::fromStdU16String(std::u16string(aName)));
    switch (value.typeId()) {
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        aValue.Kind = TKySettingsKind::skBinary;
        aValue.Binary.assign(bytes.begin(), bytes.end());
        return true;
    }
    case QMetaType::Int:
        aValue.Kind = TKySettingsKind::skInteger;
        aValue.Integer = value.toInt();
        return true;
    case QMetaType::QString:
        aValue.Kind = TKySettingsKind::skString;
        aValue.String = DecodeText(value.toString());
        return true;
    case QMetaType::QStringList:
        // An unquoted text with commas, as a hand-edited file may hold.
        aValue.Kind = TKySettingsKind::skString;
        aValue.String = DecodeText(value.toStringList().join(QStringLiteral(", ")));
        return true;
    default:
        // Missing, or a type this program never writes.
        return false;
    }
}

void TKyQtSettingsStore::WriteValue(std::u16string_view aName, const TKySettingsValue& aValue)
{
    if (!fSettings) {
        fWriteFailed = true;
        return;
    }
    const QString name = QString::fromStdU16String(std::u16string(aName));
    switch (aValue.Kind) {
    case TKySettingsKind::skInteger:
        fSettings->setValue(name, aValue.Integer);
        break;
    case TKySettingsKind::skString:
        fSettings->setValue(name, EncodeText(aValue.String));
        break;
    case TKySettingsKind::skBinary:
        fSettings->setValue(name,
                            QByteArray(reinterpret_cast<const char*>(aValue.Binary.data()),
                                       static_cast<qsizetype>(aValue.Binary.size())));
        break;
    }
}

} // namespace vexa
