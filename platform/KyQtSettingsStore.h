#pragma once

#include <memory>

#include <QSettings>
#include <QString>

#include "support/KySettingsStore.h"

namespace vexa
{

// The settings store of the desktop: an INI file (by default $XDG_CONFIG_HOME/Kestrin/Vexa.conf) that stands for
// the key "Software\Kestrin\Vexa"; its sub-keys are the file's groups ("Software\Kestrin\Vexa\5" is group 5).
// Keys outside it cannot be opened. Integers are kept as decimal text; a text that is not valid UTF-16 (a file
// name with undecodable bytes) is kept as U+0001 followed by its percent-encoded bytes. Value names must not
// contain '/' or '\'. An empty key that was only created does not persist. The file is replaced atomically.
// Only a regular file (or a link to one) is used: anything else at that name is left alone. A lock left by a
// writer that was killed does not hold up the next write; a living writer's lock is waited for.
class TKyQtSettingsStore final : public TKySettingsStore
{
public:
    TKyQtSettingsStore();
    explicit TKyQtSettingsStore(QString aFileName);
    ~TKyQtSettingsStore() override;

    static QString DefaultFileName();
    const QString& FileName() const noexcept { return fFileName; }

    // Removes the write lock of the settings file aFileName when no writer holds it any more (one killed while
    // saving); true when it did. A living writer's lock stays.
    static bool RemoveStaleLock(const QString& aFileName);
    // Why the last OpenKey or DeleteKey refused the file, naming it; empty when it did not.
    const QString& ErrorText() const noexcept { return fErrorText; }

    [[nodiscard]] bool OpenKey(std::u16string_view aPath, bool aCanCreate) override;
    [[nodiscard]] bool CloseKey() override;
    [[nodiscard]] bool DeleteKey(std::u16string_view aPath) override;
    [[nodiscard]] bool ReadValue(std::u16string_view aName, TKySettingsValue& aValue) override;
    void WriteValue(std::u16string_view aName, const TKySettingsValue& aValue) override;

private:
    [[nodiscard]] bool CheckFile();

    QString fFileName;
    QString fErrorText;
    std::unique_ptr<QSettings> fSettings; // while a key is open
    bool fWriteFailed = false; // a write without an open key
};

} // namespace vexa
