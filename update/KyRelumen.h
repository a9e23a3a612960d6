#pragma once
// The start of the updater Relumen, which sits beside the running program: detached, without a shell, its
// options as separate arguments ("/zip" URL "/root" FOLDER "/exe" PROGRAM). With elevation it is started through
// pkexec, which asks for an administrator's password before it runs Relumen.

#include <string>
#include <string_view>

#include <QString>

namespace vexa
{

inline constexpr std::u16string_view kKyRelumenMissing = u"自動更新プログラムが存在しません。";
inline constexpr std::u16string_view kKyRelumenFailed = u"自動更新プログラムの起動に失敗しました。";

enum class TKyRelumenStart { rsStarted, rsMissing, rsFailed };

class TKyRelumenLauncher final
{
public:
    // The running program (/proc/self/exe) and pkexec from PATH.
    TKyRelumenLauncher();
    // aProgramPath: the program Relumen updates (bytes); aPkexec: the elevation program, empty when there is none.
    TKyRelumenLauncher(std::string aProgramPath, QString aPkexec);

    std::string RelumenPath() const; // bytes; empty when the program's folder is unknown
    TKyRelumenStart Start(const QString& aZipUrl, bool aElevation) const;

private:
    std::string fProgramPath;
    QString fPkexec;
};

} // namespace vexa
