/*
 * Starts the Relumen program that sits beside the running executable as a detached process,
 * handing it an archive URL, the executable's folder and the executable's path, optionally through
 * pkexec. The executable path comes from /proc/self/exe unless the second constructor is given
 * one, and Relumen's location and every argument are derived from it. Start reports whether
 * Relumen is missing, could not be started, or was started.
 */
#include "update/KyRelumen.h"

#include <climits>

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <sys/stat.h>
#include <unistd.h>

namespace vexa
{

namespace
{

constexpr char kRelumenName[] = "Relumen";

std::string RunningProgramPath()
{
    std::string path(PATH_MAX, '\0');
    // readlink does not add a terminator. A length equal to the buffer size may be truncated, so
    // it counts as failure, and the path comes back empty.
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size())
        return {};
    path.resize(static_cast<std::size_t>(length));
    return path;
}

std::string FolderOf(const std::string& aPath)
{
    const std::size_t slash = aPath.rfind('/');
    if (slash == std::string::npos)
        return {};
    // A file in the root, such as "/Vexa", gives "/". A name with no slash gives an empty folder,
    // which makes RelumenPath empty and Start report rsMissing.
    return slash == 0 ? std::string("/") : aPath.substr(0, slash);
}

// QProcess hands its arguments on as UTF-8: a path that is no UTF-8 would reach Relumen changed.
bool ToArgument(const std::string& aBytes, QString& aText)
{
    aText = QString::fromUtf8(aBytes.data(), static_cast<qsizetype>(aBytes.size()));
    return aText.toUtf8() == QByteArray(aBytes.data(), static_cast<qsizetype>(aBytes.size()));
}

} // namespace

TKyRelumenLauncher::TKyRelumenLauncher()
    : TKyRelumenLauncher(RunningProgramPath(), QStandardPaths::findExecutable(QStringLiteral("pkexec")))
{
}

TKyRelumenLauncher::TKyRelumenLauncher(std::string aProgramPath, QString aPkexec)
    : fProgramPath(std::move(aProgramPath))
    , fPkexec(std::move(aPkexec))
{
}

std::string TKyRelumenLauncher::RelumenPath() const
{
    const std::string folder = FolderOf(fProgramPath);
    if (folder.empty())
        return {};
    // Avoids a doubled slash: "/opt/vexa/Vexa" gives "/opt/vexa/Relumen", and "/Vexa" gives
    // "/Relumen".
    return folder == "/" ? folder + kRelumenName : folder + "/" + kRelumenName;
}

TKyRelumenStart TKyRelumenLauncher::Start(const QString& aZipUrl, bool aElevation) const
{
    const std::string relumen = RelumenPath();
    struct stat status {
    };
    // Anything at that path other than a regular file counts as missing.
    if (relumen.empty() || ::stat(relumen.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return TKyRelumenStart::rsMissing;
    QString program;
    QString root;
    QString exe;
    if (!ToArgument(relumen, program) || !ToArgument(FolderOf(fProgramPath), root) || !ToArgument(fProgramPath, exe))
        return TKyRelumenStart::rsFailed;
    QStringList arguments{QStringLiteral("/zip"), aZipUrl, QStringLiteral("/root"), root, QStringLiteral("/exe"), exe};
    if (aElevation) {
        if (fPkexec.isEmpty())
            return TKyRelumenStart::rsFailed;
        // pkexec becomes the program, with Relumen's path first and Relumen's own arguments after
        // it.
        arguments.prepend(program); // pkexec wants the program's absolute path
        program = fPkexec;
    }
    return QProcess::startDetached(program, arguments) ? TKyRelumenStart::rsStarted : TKyRelumenStart::rsFailed;
}

} // namespace vexa
