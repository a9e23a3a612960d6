/*
 * Finds a picture for a file path, fitted into the size of the picture passed in. GetThumbnail
 * tries a folder icon for directories, then a matching entry of the user's freedesktop thumbnail
 * cache, then Qt's own image reader, and last an external thumbnailer chosen by MIME type.
 * Thumbnailer entries are scanned from the data folders once, on first need, and kept in
 * fThumbnailers. Each thumbnailer runs as a forked child inside a private temporary folder under a
 * time limit, and its PNG output is read back like any picture. Files are opened by their raw path
 * bytes throughout, so names that are not UTF-8 work.
 */
#include "platform/KyThumbnailProvider.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include <QCryptographicHash>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QMimeDatabase>
#include <QPainter>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/KestrinShell.h"
#include "platform/KyFileUri.h"
#include "platform/KyQtPicture.h"
#include "support/KyUnicode.h"

namespace vexa
{

namespace
{

constexpr qint64 kSniffBytes = 16 * 1024; // enough for the content rules of the MIME database
// How often the parent polls a running thumbnailer; it bounds how late a finished child is
// noticed.
constexpr auto kReapInterval = std::chrono::milliseconds(5);
constexpr char kThumbnailerSection[] = "[Thumbnailer Entry]";
constexpr char kOutputName[] = "thumbnail.png";

// The freedesktop cache folders by the longest side of their pictures, smallest first.
constexpr std::array<std::pair<int, const char*>, 4> kCacheFolders{
    {{128, "normal"}, {256, "large"}, {512, "x-large"}, {1024, "xx-large"}}};

// Only an absolute value is taken; an unset, empty or relative variable gives aDefault, e.g.
// XDG_CACHE_HOME=cache falls back to the default.
std::string EnvOr(const char* aName, const std::string& aDefault)
{
    const char* value = std::getenv(aName);
    return value != nullptr && value[0] == '/' ? std::string(value) : aDefault;
}

// Empty when HOME is unset, so defaults built on it start at the root, e.g. "/.cache".
std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    return home != nullptr ? home : "";
}

// Empty parts are dropped: "a::b:" with ':' gives {"a", "b"}. The loop runs while start <= size so
// that the last part, with no separator after it, is still taken.
std::vector<std::string> SplitList(std::string_view aText, char aSeparator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= aText.size()) {
        const std::size_t end = std::min(aText.find(aSeparator, start), aText.size());
        if (end > start)
            parts.emplace_back(aText.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// A size that fits aBox with aSize's aspect ratio kept; aSize itself when it fits already.
QSize FitInto(const QSize& aSize, const QSize& aBox)
{
    if (aSize.width() <= aBox.width() && aSize.height() <= aBox.height())
        return aSize;
    // Qt rounds down, so a very thin picture can reach zero: 10000x1 into 128x128 scales to 128x0,
    // which expandedTo turns into 128x1.
    QSize fitted = aSize.scaled(aBox, Qt::KeepAspectRatio);
    return fitted.expandedTo(QSize(1, 1));
}

// A null image (unreadable input) fails; otherwise the image is only ever scaled down, never
// enlarged, and aBmp takes its final size.
bool Fit(QImage aImage, const QSize& aBox, TKyPicture& aBmp)
{
    if (aImage.isNull())
        return false;
    const QSize fitted = FitInto(aImage.size(), aBox);
    if (fitted != aImage.size())
        aImage = aImage.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    aBmp = KyPictureFromQImage(aImage);
    return true;
}

// Reads the picture in aFile, decoded at the size it will be shown at where the format can (JPEG can).
QImage ReadScaled(QFile& aFile, const QSize& aBox)
{
    QImageReader reader(&aFile);
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return {};
    // The stored size, before any orientation is applied; invalid when the format cannot tell it
    // without decoding, and then the full picture is read and Fit scales it afterwards.
    QSize size = reader.size();
    if (size.isValid()) {
        // The orientation is applied after scaling, so a turned picture is scaled into the turned box.
        const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
        // Example: a stored 4000x3000 picture marked as turned, with a 256x128 box, is fitted into
        // 128x256 as 128x96 and shows as 96x128 once turned, which fits the box.
        const QSize box = turned ? aBox.transposed() : aBox;
        const QSize fitted = FitInto(size, box);
        if (fitted != size)
            reader.setScaledSize(fitted);
    }
    return reader.read();
}

// Opens a file by its path bytes, so that any file name works.
bool OpenBytes(const std::string& aPath, QFile& aFile)
{
    // O_NONBLOCK keeps open from hanging on a FIFO with no writer; such a file is then refused by
    // the S_ISREG check below.
    const int descriptor = ::open(aPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (descriptor < 0)
        return false;
    struct stat status {
    };
    // With AutoCloseHandle the QFile owns the descriptor once open succeeds; on every failure it
    // is closed here instead.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)
        || !aFile.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return false;
    }
    return true;
}

std::string AbsolutePath(const std::string& aPath)
{
    // A relative path is joined to the working folder; when that cannot be read the path is
    // returned unchanged.
    if (!aPath.empty() && aPath.front() == '/')
        return aPath;
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    return error ? aPath : (current / aPath).string();
}

bool FromCache(const std::string& aPath, const struct stat& aStatus, const QSize& aBox, TKyPicture& aBmp)
{
    // The cache name is the MD5 hex of the file URI plus ".png", so the URI must match byte for
    // byte; hence the absolute path and KyFileUri's escaping.
    const std::string uri = KyFileUri(AbsolutePath(aPath));
    const QByteArray name =
        QCryptographicHash::hash(QByteArray::fromStdString(uri), QCryptographicHash::Md5).toHex() + ".png";
    const std::string cache = EnvOr("XDG_CACHE_HOME", HomeFolder() + "/.cache") + "/thumbnails/";
    const int wanted = std::max(aBox.width(), aBox.height());
    const QByteArray mtime = QByteArray::number(static_cast<qint64>(aStatus.st_mtime));
    const QByteArray size = QByteArray::number(static_cast<qint64>(aStatus.st_size));
    for (const auto& [side, folder] : kCacheFolders) {
        // Folders whose pictures are smaller than the box's longest side are skipped: a 200x150
        // box skips "normal" (128) and tries "large", "x-large" and "xx-large" in turn, scaling
        // the first valid one down.
        if (side < wanted)
            continue;
        QFile file;
        if (!OpenBytes(cache + folder + "/" + name.toStdString(), file))
            continue;
        // Read whole: the keys may follow the pixels in the file. Up to date: made from this very file as it is now.
        QImageReader reader(&file);
        const QImage image = reader.read();
        const QString storedSize = image.text(QStringLiteral("Thumb::Size"));
        // A missing Thumb::Size is accepted, but a missing MTime or URI reads as empty, never
        // equals the expected value, and rejects the entry.
        if (image.isNull() || image.text(QStringLiteral("Thumb::MTime")).toLatin1() != mtime
            || (!storedSize.isEmpty() && storedSize.toLatin1() != size)
            || image.text(QStringLiteral("Thumb::URI")).toStdString() != uri)
            continue;
        if (Fit(image, aBox, aBmp))
            return true;
    }
    return false;
}

bool FromReader(const std::string& aPath, const QSize& aBox, TKyPicture& aBmp)
{
    QFile file;
    return OpenBytes(aPath, file) && Fit(ReadScaled(file, aBox), aBox, aBmp);
}

bool FolderPicture(const QSize& aBox, TKyPicture& aBmp)
{
    KyEnsureIconTheme();
    QIcon icon = QIcon::fromTheme(QStringLiteral("folder"));
    if (icon.isNull())
        icon = QIcon::fromTheme(QStringLiteral("inode-directory"));
    // The picture is a square of the box's shorter side, e.g. 150x150 for a 200x150 box; an empty
    // box or a theme without either icon gives false.
    const int side = std::min(aBox.width(), aBox.height());
    if (icon.isNull() || side <= 0)
        return false;
    // A theme without large sizes gives a smaller pixmap; it is stretched to the whole square.
    const QPixmap pixmap = icon.pixmap(QSize(side, side));
    if (pixmap.isNull())
        return false;
    // Painted onto a transparent canvas, so the pixmap is stretched to fill it and any uncovered
    // pixels stay see-through.
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(QRect(0, 0, side, side), pixmap);
    }
    aBmp = KyPictureFromQImage(image);
    return true;
}

std::vector<std::string> MimeCandidates(const std::string& aPath)
{
    QByteArray head;
    QFile file;
    // The first bytes let content rules decide; when the file cannot be opened the type comes from
    // the name alone.
    if (OpenBytes(aPath, file))
        head = file.read(kSniffBytes);
    const std::size_t slash = aPath.rfind('/');
    // Only the last path part is given to the database, decoded from its bytes since QMimeDatabase
    // takes a QString.
    const std::u16string name = DecodeFileName(slash == std::string::npos ? aPath : aPath.substr(slash + 1));
    const QMimeType type = QMimeDatabase().mimeTypeForFileNameAndData(QString::fromStdU16String(name), head);
    // Ordered most specific first: the detected type, its aliases, then all its ancestors, so
    // GetThumbnail prefers a thumbnailer for the exact type.
    std::vector<std::string> names{type.name().toStdString()};
    for (const QString& alias : type.aliases())
        names.push_back(alias.toStdString());
    for (const QString& ancestor : type.allAncestors())
        names.push_back(ancestor.toStdString());
    return names;
}

// Desktop-entry value escapes.
std::string Unescape(std::string_view aValue)
{
    std::string result;
    for (std::size_t i = 0; i < aValue.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (aValue[i] != '\\' || i + 1 == aValue.size()) {
            result += aValue[i];
            continue;
        }
        // Example: "a\sb" gives "a b", while a backslash before a quote is kept for KySplitExec.
        switch (aValue[++i]) {
        case 's':
            result += ' ';
            break;
        case 'n':
            result += '\n';
            break;
        case 't':
            result += '\t';
            break;
        case 'r':
            result += '\r';
            break;
        case '\\':
            result += '\\';
            break;
        default: // not a value escape: left for the Exec quoting rules
            result += '\\';
            result += aValue[i];
            break;
        }
    }
    return result;
}

std::string Trim(std::string_view aText)
{
    // Spaces, tabs and carriage returns are trimmed, so files with CRLF line ends parse too;
    // all-blank text gives an empty string.
    const auto first = aText.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    return std::string(aText.substr(first, aText.find_last_not_of(" \t\r") - first + 1));
}

bool IsExecutableFile(const std::string& aPath)
{
    struct stat status {
    };
    // Needs a regular file that access() lets this process execute; a directory with the execute
    // bit does not count.
    return ::stat(aPath.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(aPath.c_str(), X_OK) == 0;
}

// The program's absolute path: a name with a slash as it is, a bare name looked up in PATH.
std::string FindProgram(const std::string& aName)
{
    if (aName.empty())
        return {};
    // A relative name with a slash, such as "bin/tool", is refused rather than resolved against
    // the working folder.
    if (aName.find('/') != std::string::npos)
        return aName.front() == '/' && IsExecutableFile(aName) ? aName : std::string();
    const char* path = std::getenv("PATH");
    // With PATH unset a fixed list is searched; relative PATH entries are skipped.
    for (const std::string& folder : SplitList(path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin", ':')) {
        const std::string candidate = folder + "/" + aName;
        if (folder.front() == '/' && IsExecutableFile(candidate))
            return candidate;
    }
    return {};
}

std::string ReplaceFieldCodes(const std::string& aWord,
                              int aSize,
                              const std::string& aUri,
                              const std::string& aInput,
                              const std::string& aOutput)
{
    std::string result;
    for (std::size_t i = 0; i < aWord.size(); ++i) {
        // A '%' at the very end is kept literally.
        if (aWord[i] != '%' || i + 1 == aWord.size()) {
            result += aWord[i];
            continue;
        }
        // Example with aSize 256: "-s%s" gives "-s256" and "%%" gives "%".
        switch (aWord[++i]) {
        case 's':
            result += std::to_string(aSize);
            break;
        case 'u':
            result += aUri;
            break;
        case 'i':
            result += aInput;
            break;
        case 'o':
            result += aOutput;
            break;
        case '%':
            result += '%';
            break;
        default: // unknown codes expand to nothing
            break;
        }
    }
    return result;
}

// A private folder for one thumbnailer run, removed with all it holds.
class TPrivateFolder final
{
public:
    TPrivateFolder()
    {
        // mkdtemp makes a folder with a unique name that only this user can enter; on failure
        // fPath stays empty and RunThumbnailer gives up.
        std::string pattern = EnvOr("TMPDIR", "/tmp") + "/vexa-opticor-XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr)
            fPath = pattern;
    }
    ~TPrivateFolder()
    {
        // Removal errors are ignored, so the destructor never throws.
        std::error_code ignored;
        if (!fPath.empty())
            std::filesystem::remove_all(fPath, ignored);
    }
    TPrivateFolder(const TPrivateFolder&) = delete;
    TPrivateFolder& operator=(const TPrivateFolder&) = delete;
    const std::string& Path() const noexcept { return fPath; }

private:
    std::string fPath;
};

} // namespace

bool KySplitExec(std::string_view aExec, std::vector<std::string>& aWords)
{
    // Words split on unquoted spaces and tabs; inside double quotes a backslash takes the next
    // character literally, outside quotes it is an ordinary character. Example: tool "a b" -s
    // gives {tool, a b, -s}.
    aWords.clear();
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (std::size_t i = 0; i < aExec.size(); ++i) {
        const char character = aExec[i];
        if (quoted) {
            if (character == '"')
                quoted = false;
            else if (character == '\\' && i + 1 < aExec.size())
                word += aExec[++i];
            else
                word += character;
        } else if (character == ' ' || character == '\t') {
            if (inWord)
                aWords.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else if (character == '"') {
            quoted = true;
            // Set so that an empty pair of quotes still yields one empty word.
            inWord = true;
        } else {
            word += character;
            inWord = true;
        }
    }
    // An unclosed quote makes the whole line invalid; aWords may still hold the words read before
    // it.
    if (quoted)
        return false;
    if (inWord)
        aWords.push_back(std::move(word));
    return true;
}

TKyThumbnailProvider::TKyThumbnailProvider() = default;
TKyThumbnailProvider::~TKyThumbnailProvider() = default;

void TKyThumbnailProvider::LoadThumbnailers()
{
    // Set first so the folders are scanned once per provider, even when they yield no thumbnailer.
    fThumbnailersLoaded = true;
    // The user's data folder comes first, then XDG_DATA_DIRS or its default when unset or empty,
    // so the user's entries win.
    std::vector<std::string> folders{EnvOr("XDG_DATA_HOME", HomeFolder() + "/.local/share")};
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    for (const std::string& folder :
         SplitList(dataDirs != nullptr && dataDirs[0] != '\0' ? dataDirs : "/usr/local/share:/usr/share", ':'))
        folders.push_back(folder);
    std::set<std::string> seenNames; // an entry of a folder earlier in the list hides one of the same name later
    for (const std::string& folder : folders) {
        std::error_code error;
        std::vector<std::filesystem::path> entries;
        for (const auto& entry : std::filesystem::directory_iterator(folder + "/thumbnailers", error))
            if (entry.path().extension() == ".thumbnailer")
                entries.push_back(entry.path());
        // Directory order is unspecified; sorting makes the order of fThumbnailers, and so the
        // first match per type, repeatable.
        std::sort(entries.begin(), entries.end());
        for (const std::filesystem::path& entry : entries) {
            // A name is claimed before its file is parsed, so an earlier entry that turns out
            // unusable still hides a later one of the same name.
            if (!seenNames.insert(entry.filename().string()).second)
                continue;
            std::ifstream file(entry);
            std::string line;
            bool inSection = false;
            std::string exec;
            std::string tryExec;
            std::string mimeTypes;
            while (std::getline(file, line)) {
                line = Trim(line);
                if (line.empty() || line.front() == '#')
                    continue;
                if (line.front() == '[') {
                    // Only keys of "[Thumbnailer Entry]" count; any other group header ends it. A
                    // repeated key keeps its last value.
                    inSection = line == kThumbnailerSection;
                    continue;
                }
                const std::size_t equals = line.find('=');
                if (!inSection || equals == std::string::npos)
                    continue;
                const std::string key = Trim(std::string_view(line).substr(0, equals));
                const std::string value = Unescape(Trim(std::string_view(line).substr(equals + 1)));
                if (key == "Exec")
                    exec = value;
                else if (key == "TryExec")
                    tryExec = value;
                else if (key == "MimeType")
                    mimeTypes = value;
            }
            TThumbnailer thumbnailer;
            std::vector<std::string> words;
            // Dropped when Exec is missing or malformed, or TryExec names a program that cannot be
            // found; below, also when the program itself is not found or no MIME type is listed.
            if (!KySplitExec(exec, words) || words.empty() || (!tryExec.empty() && FindProgram(tryExec).empty()))
                continue;
            thumbnailer.Program = FindProgram(words.front());
            thumbnailer.Arguments.assign(words.begin() + 1, words.end());
            // The list usually ends in ';', whose empty last part SplitList drops.
            thumbnailer.MimeTypes = SplitList(mimeTypes, ';');
            if (!thumbnailer.Program.empty() && !thumbnailer.MimeTypes.empty())
                fThumbnailers.push_back(std::move(thumbnailer));
        }
    }
}

bool TKyThumbnailProvider::RunThumbnailer(const TThumbnailer& aThumbnailer,
                                          const std::string& aPath,
                                          int aSize,
                                          TKyPicture& aBmp)
{
    // Lives until this method returns, so the output is read before the folder and all it holds
    // are removed.
    const TPrivateFolder folder;
    if (folder.Path().empty())
        return false;
    const std::string output = folder.Path() + "/" + kOutputName;
    const std::string input = AbsolutePath(aPath);
    const std::string uri = KyFileUri(input);
    std::vector<std::string> words{aThumbnailer.Program};
    for (const std::string& word : aThumbnailer.Arguments)
        words.push_back(ReplaceFieldCodes(word, aSize, uri, input, output));
    std::vector<char*> argv;
    // argv points into words, so words must not change until execv.
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const std::string& workFolder = folder.Path();

    // Everything the child needs is made before the fork; after it the child only makes system calls.
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        ::setpgid(0, 0); // its own group, so that whatever it starts is killed with it
        ::prctl(PR_SET_PDEATHSIG, SIGKILL); // and it ends with this process, also when this one is killed
        // If this process died between fork and prctl, the death signal was never armed; the
        // changed parent id shows that and the child quits.
        if (::getppid() != parent)
            ::_exit(127);
        // The thumbnailer gets /dev/null for its standard streams, no other inherited descriptors,
        // and the private folder as its working folder.
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        ::close_range(3, ~0U, 0);
        // 127 marks any failure up to and including exec; the parent treats every non-zero status
        // as failure anyway.
        if (::chdir(workFolder.c_str()) != 0)
            ::_exit(127);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::setpgid(child, child); // also here, so that the group exists before any kill below

    // fTimeLimit bounds the whole run, checked every kReapInterval.
    const auto deadline = std::chrono::steady_clock::now() + fTimeLimit;
    int status = 0;
    pid_t reaped = 0;
    // waitpid gives 0 while the child runs, its pid once it ended, or -1 on error, which also ends
    // the loop.
    while ((reaped = ::waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(kReapInterval);
    const bool finished = reaped == child;
    ::kill(-child, SIGKILL); // stragglers it left behind, or the thumbnailer itself when it ran out of time
    // Only a child still running at the deadline needs a blocking wait after the kill, retried
    // when a signal interrupts it; after a waitpid error nothing is waited for.
    if (reaped == 0) {
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    }
    // Success needs a normal exit with status 0 before the deadline; a run that was killed or
    // timed out fails even if it wrote a file.
    if (!finished || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    QFile file;
    // The output is fitted like any other picture, so an oversized thumbnail is scaled down into
    // aBmp's size.
    const QSize box(aBmp.Width(), aBmp.Height());
    return OpenBytes(output, file) && Fit(ReadScaled(file, box), box, aBmp);
}

bool TKyThumbnailProvider::GetThumbnail(std::u16string_view aPath, TKyPicture& aBmp)
{
    const std::string path = EncodeFileName(aPath);
    const QSize box(aBmp.Width(), aBmp.Height());
    struct stat status {
    };
    // aBmp's width and height are the box; an empty box, an empty path or a path that cannot be
    // stat'ed gives false and leaves aBmp unchanged.
    if (path.empty() || box.isEmpty() || ::stat(path.c_str(), &status) != 0)
        return false;
    if (S_ISDIR(status.st_mode))
        return FolderPicture(box, aBmp);
    if (!S_ISREG(status.st_mode)) // a pipe or a device has no picture, and opening one could block
        return false;
    // Cheaper sources first: a valid cache entry, then decoding the file directly; thumbnailers
    // only run for what these cannot show.
    if (FromCache(path, status, box, aBmp) || FromReader(path, box, aBmp))
        return true;
    if (!fThumbnailersLoaded)
        LoadThumbnailers();
    if (fThumbnailers.empty())
        return false;
    // Types go from most specific to most general, and within one type thumbnailers keep their
    // load order; the size passed is the box's longest side, e.g. 256 for 256x192.
    for (const std::string& mime : MimeCandidates(path)) {
        for (const TThumbnailer& thumbnailer : fThumbnailers) {
            if (std::find(thumbnailer.MimeTypes.begin(), thumbnailer.MimeTypes.end(), mime)
                == thumbnailer.MimeTypes.end())
                continue;
            // Only the first thumbnailer for the most specific type is asked, as desktops do.
            return RunThumbnailer(thumbnailer, path, std::max(box.width(), box.height()), aBmp);
        }
    }
    // Also reached when no loaded thumbnailer lists any of the file's types.
    return false;
}

} // namespace vexa
