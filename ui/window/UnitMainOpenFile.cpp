// Opening a catalogue named on the command line: at start, or handed over by a second start of the program.
#include <cerrno>
#include <utility>

#include <QApplication>
#include <QTimer>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "catalogue/KyVexa.h"
#include "controller/KyVexaProperty.h"
#include "support/KyFileIO.h"
#include "ui/window/UnitMain.h"

namespace vexa
{

namespace
{

constexpr int kPendingRetryMs = 200;
constexpr std::size_t kMaxPathBytes = 4096; // PATH_MAX, terminator included

// Whether aPath is a file this user can read as a catalogue; false with the message that names it. What the file
// holds is the load's to judge.
bool CanOpenCatalogue(const std::string& aPath, std::u16string& aError)
{
    // Non-blocking: a FIFO at the path must not hold the window up.
    const int descriptor = ::open(aPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat status {
    };
    int error = 0;
    if (descriptor < 0 || ::fstat(descriptor, &status) != 0)
        error = errno;
    else if (S_ISDIR(status.st_mode))
        error = EISDIR;
    else if (!S_ISREG(status.st_mode))
        error = kErrorNotRegularFile;
    if (descriptor >= 0)
        ::close(descriptor);
    if (error == 0)
        return true;
    aError = CatalogueFileError(aPath, ErrnoText(error));
    return false;
}

} // namespace

void TVexaFormMain::OpenAtStart(const std::string& aPath)
{
    std::u16string error;
    if (CanOpenCatalogue(aPath, error)) {
        // Nothing is loaded yet, so nothing is saved; a file that does not load leaves the last catalogue to load.
        fVexaProperty->File_Open(aPath, true);
        return;
    }
    // The last catalogue then, as without a file; the message once the window is up.
    fVexaProperty->Vexa_Load();
    QTimer::singleShot(0, this, [this, error] {
        ShowMessage(QString::fromStdU16String(error));
    });
}

void TVexaFormMain::OpenFromOtherStart(const std::string& aPath)
{
    // Only an absolute path of a length the system allows names a file.
    if (aPath.empty() || aPath.front() != '/' || aPath.size() >= kMaxPathBytes || aPath.find('\0') != std::string::npos)
        return;
    fPendingOpen = aPath; // a later hand-over replaces one not opened yet
    if (!fPendingOpenTimer) {
        fPendingOpenTimer = new QTimer(this);
        fPendingOpenTimer->setSingleShot(true);
        connect(fPendingOpenTimer, &QTimer::timeout, this, [this] {
            OpenPendingFile();
        });
    }
    // Opened from the window's own loop: the second start waits only until this message is taken.
    fPendingOpenTimer->start(0);
}

void TVexaFormMain::OpenPendingFile()
{
    if (fPendingOpen.empty())
        return;
    // A load or a scan that runs now would install its catalogue after this one, under this file's name; a modal
    // dialog (the settings, a question) may be working on the current catalogue.
    if (fVexa->Loading() || fVexa->ReLoading() || QApplication::activeModalWidget()) {
        fPendingOpenTimer->start(kPendingRetryMs);
        return;
    }
    const std::string path = std::exchange(fPendingOpen, std::string());
    std::u16string error;
    if (!CanOpenCatalogue(path, error)) {
        ShowMessage(QString::fromStdU16String(error));
        return;
    }
    fVexaProperty->File_Open(path);
}

} // namespace vexa
