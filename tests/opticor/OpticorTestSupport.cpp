/*
 * Provides the helpers the server tests share: file writers, a colour comparison and TRequester,
 * which plays the requesting side of the channel. TRequester owns the shared region and an
 * endpoint, with a hook tying the endpoint to its event loop. Post writes a record into the region
 * and posts FM_THUMBNAIL. The endpoint's handler, driven by RunUntil's loop, copies the record and
 * decodes the picture from the region into fAnswers. TRequester also spawns servers with a chosen
 * environment and reaps them, killing any still running when it is destroyed.
 */
#include "tests/opticor/OpticorTestSupport.h"

#include <algorithm>
#include <fstream>
#include <span>
#include <thread>

#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/KyQtPicture.h"
#include "support/KyStream.h"

// The process's own environment, which StartOpticor copies as the base of each server's.
extern char** environ;

namespace vexa::testing
{

namespace
{

using namespace std::chrono_literals;

} // namespace

bool WriteImage(const std::string& aPath, int aWidth, int aHeight, const QColor& aColour, const char* aFormat)
{
    QImage image(aWidth, aHeight, QImage::Format_RGB32);
    image.fill(aColour);
    // The path goes to open as raw bytes, so names with bytes that are no UTF-8 reach the file
    // system unchanged. O_CLOEXEC keeps spawned servers from inheriting the descriptor.
    const int descriptor = ::open(aPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0)
        return false;
    QFile file;
    if (!file.open(descriptor, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return false;
    }
    QImageWriter writer(&file, aFormat);
    writer.setQuality(95);
    return writer.write(image);
}

bool WriteText(const std::string& aPath, const std::string& aText)
{
    std::ofstream file(aPath, std::ios::binary);
    file << aText;
    return static_cast<bool>(file);
}

bool Near(std::uint32_t aPixel, const QColor& aColour, int aTolerance)
{
    // The pixel is read as 0xAARRGGBB and its alpha is ignored. 0xFF1EC828 gives red 30, green 200
    // and blue 40, which is within any tolerance of QColor(30, 200, 40).
    const int red = static_cast<int>((aPixel >> 16) & 0xFF);
    const int green = static_cast<int>((aPixel >> 8) & 0xFF);
    const int blue = static_cast<int>(aPixel & 0xFF);
    return std::abs(red - aColour.red()) <= aTolerance && std::abs(green - aColour.green()) <= aTolerance
        && std::abs(blue - aColour.blue()) <= aTolerance;
}

// The region is created in the initialiser, before the handler that reads it is installed. The
// constructor throws when the endpoint cannot be opened, since no answer could then arrive.
TRequester::TRequester()
    : fRegion(std::make_unique<TCommonMemoryStream>(Thumbnail_StreamName, Thumbnail_StreamSize))
{
    if (!fEndpoint.Open(Vexa_EndpointName))
        throw std::runtime_error("the requester's endpoint cannot be opened");
    fEndpoint.OnMessage = [this](const TKyMessage& aMessage) {
        if (aMessage.Msg != FM_THUMBNAIL)
            return;
        // Read while the server waits in its send, as the main program does.
        TAnswer answer;
        answer.Arrived = true;
        // LParam carries the success flag and WParam the sender's handle.
        answer.Succeeded = aMessage.LParam != 0;
        answer.From = aMessage.WParam;
        answer.Written = fWritten;
        // The record is copied from the first TKyCDRequest::kSize bytes of the region. The picture
        // is decoded from Thumbnail_AnswerOffset to the region's end.
        answer.Record.resize(TKyCDRequest::kSize);
        fRegion->Seek(0, 0);
        fRegion->Read(answer.Record.data(), static_cast<std::int32_t>(answer.Record.size()));
        TKyReadStream stream(std::span<const std::uint8_t>(fRegion->Memory() + Thumbnail_AnswerOffset,
                                                           fRegion->Size() - Thumbnail_AnswerOffset));
        answer.PictureRead = answer.Picture.LoadFromStream(stream);
        fAnswers.push_back(std::move(answer));
    };
    // The hook joins the endpoint to fLoop, which RunUntil drives.
    fHook = std::make_unique<TKyEndpointLoopHook>(fEndpoint, fLoop);
}

TRequester::~TRequester()
{
    // Every server not yet reaped by WaitForExit is killed and reaped, so no child outlives the
    // requester.
    for (const int pid : fStarted) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

int TRequester::StartOpticor(const std::map<std::string, std::string>& aExtra)
{
    std::vector<std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string text = *variable;
        // Every variable named in aExtra is dropped here and appended below with its new value, so
        // each name appears once. An entry without '=' is compared whole.
        if (!aExtra.contains(text.substr(0, text.find('='))))
            variables.push_back(text);
    }
    for (const auto& [name, value] : aExtra)
        variables.push_back(name + "=" + value);
    std::vector<char*> envp;
    // envp points into variables, which must stay alive until posix_spawn returns.
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::string program = VEXA_OPTICOR_PATH;
    char* argv[] = {program.data(), nullptr};
    pid_t pid = 0;
    // A failed spawn returns -1, and only spawned pids are recorded for cleanup.
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
        return -1;
    fStarted.push_back(pid);
    return pid;
}

TKyEndpointHandle TRequester::WaitForServer()
{
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    TKyEndpointHandle server = 0;
    // Polls every 10 ms until the name resolves or kPatience passes. On time-out, server is still
    // 0.
    while ((server = KyFindEndpoint(Opticor_EndpointName)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    return server;
}

bool TRequester::Post(const TKyCDRequest& aRequest)
{
    const TKyEndpointHandle server = WaitForServer();
    if (server == 0)
        return false;
    const auto bytes = aRequest.ToBytes();
    // fWritten keeps the record so each answer can compare the region's contents with what was
    // written.
    fWritten.assign(bytes.begin(), bytes.end());
    fRegion->Seek(0, 0);
    fRegion->Write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    // The requester's handle travels in WParam, naming the endpoint the server answers to.
    return KyPostMessage(server, FM_THUMBNAIL, fEndpoint.Handle(), 0);
}

TRequester::TAnswer
TRequester::Request(const std::u16string& aPath, std::int32_t aWidth, std::int32_t aHeight, std::int32_t aStyle)
{
    TKyCDRequest request;
    request.SetPath(aPath);
    request.Width = aWidth;
    request.Height = aHeight;
    request.Style = aStyle;
    // The base plus the count of answers so far marks each request by its order. The first request
    // gets the base plus 0.
    request.Data = 0xDA7A'0000'0000'0001 + fAnswers.size();
    request.ImageList = 0x1157;
    const std::size_t before = fAnswers.size();
    // When posting fails or no new answer arrives in time, a default TAnswer with Arrived false is
    // returned.
    if (!Post(request) || !RunUntil([&] {
            return fAnswers.size() > before;
        }))
        return {};
    return fAnswers.back();
}

bool TRequester::RunUntil(const std::function<bool()>& aDone)
{
    return fLoop.RunUntil(aDone, std::chrono::duration_cast<std::chrono::milliseconds>(kPatience));
}

int TRequester::WaitForExit(int aPid)
{
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // WNOHANG lets the loop poll. A reaped pid leaves fStarted so the destructor does not kill
        // it. A death by signal gives -1.
        const pid_t reaped = ::waitpid(aPid, &status, WNOHANG);
        if (reaped == aPid) {
            std::erase(fStarted, aPid);
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        // waitpid fails for a pid that was already reaped or is no child of this process.
        if (reaped < 0)
            return -1;
        std::this_thread::sleep_for(10ms);
    }
    return -1;
}

} // namespace vexa::testing
