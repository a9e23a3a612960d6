// vexa-cli update-check: the version page's check, without a window.
#include "cli/CliUpdateCheck.h"

#include <memory>

#include <QCoreApplication>
#include <QEventLoop>
#include <QString>

#include "cli/CliCommon.h"
#include "support/KyUnicode.h"
#include "update/KyBuildVersion.h"
#include "update/KyUpdateAddress.h"
#include "update/KyVersionCheck.h"

namespace vexa::cli
{

namespace
{

// What the server wrote may hold control characters; on a terminal they are shown, not acted on.
std::u16string Shown(std::u16string_view aText)
{
    // When standard output is not a terminal, the server's text passes through unchanged, so a
    // pipe or file gets the reply as it came.
    return StandardOutputIsTerminal() ? EscapeForTerminal(aText) : std::u16string(aText);
}

} // namespace

int RunUpdateCheck(const std::optional<std::string>& aUrl)
{
    // Qt's event loop and network need an application object; one is made only when none exists
    // yet, and the unique_ptr destroys it when the function returns.
    std::unique_ptr<QCoreApplication> application;
    if (!QCoreApplication::instance()) {
        // Static because QCoreApplication keeps references to argc and argv, which must stay valid
        // for as long as it lives.
        static int argc = 1;
        static char name[] = "vexa-cli";
        static char* argv[] = {name, nullptr};
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    // A --url argument is decoded from its bytes as a file name is; without it the stored update
    // address is read.
    const QString url = aUrl ? QString::fromStdU16String(DecodeFileName(*aUrl)) : ReadUpdateUrl();

    TKyVersionCheckResult result;
    {
        TKyVersionCheck check;
        QEventLoop loop;
        // The check finishes asynchronously: the handler is set before Start so the result is
        // copied and the local loop ended, which is what lets exec() below return.
        check.OnFinished = [&](const TKyVersionCheckResult& aResult) {
            result = aResult;
            loop.quit();
        };
        check.Start(url);
        loop.exec();
    }
    // On failure only the check's message goes to standard error; nothing is printed to standard
    // output.
    if (!result.Succeeded) {
        PrintError(result.Message);
        return kExitFailed;
    }
    std::u16string out;
    out += u"バージョン：" + std::u16string(KyBuildVersion()) + u"\n";
    out += u"最新版：" + Shown(result.Reply.NewVersion) + u"\n";
    // The package address appears only when the update would be enabled.
    if (result.UpdateEnabled)
        out += u"自動更新：" + Shown(result.Reply.ZipURL) + u"\n";
    out += u"リリースノート：\n";
    // Each release-note line is escaped on its own and ends with its own newline.
    for (const std::u16string& line : result.Reply.ReleaseNote)
        out += Shown(line) + u"\n";
    PrintOut(out);
    return kExitOk;
}

} // namespace vexa::cli
