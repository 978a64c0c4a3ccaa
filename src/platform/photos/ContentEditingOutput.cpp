#include "platform/photos/ContentEditingOutput.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/TemporaryFiles.h"
#include "platform/image/ImageCodec.h"
#include "platform/photos/LibraryFiles.h"

namespace halvane {

namespace {

constexpr std::string_view kStagingPrefix = "rendered-";
constexpr std::string_view kStagingSuffix = ".jpg";
// A save holds its staging file for seconds, a very large one for minutes.
constexpr int64_t kStaleStagingSeconds = 3600;

// "rendered-XXXXXX.jpg", as made below, or the temporary of its atomic write.
bool isStagingName(std::string_view name) {
    std::string_view picture = name;
    if (isTemporaryName(name)) picture = name.substr(0, name.size() - std::string_view(".tmp-XXXXXX").size());
    if (picture.size() != kStagingPrefix.size() + 6 + kStagingSuffix.size()) return false;
    return picture.substr(0, kStagingPrefix.size()) == kStagingPrefix &&
           picture.substr(picture.size() - kStagingSuffix.size()) == kStagingSuffix;
}

} // namespace

std::string ContentEditingOutput::stagingFolder() { return LibraryFiles::cacheHome() + "/Halvane/editing"; }

int ContentEditingOutput::removeLeftovers() {
    return removeStaleTemporaries(stagingFolder(), isStagingName, kStaleStagingSeconds);
}

ContentEditingOutput::ContentEditingOutput(const ContentEditingInput& input)
    : assetIdentifier_(input.asset().localIdentifier()) {
    const std::string folder = stagingFolder();
    std::string error;
    if (!makeDirectories(folder, &error)) {
        Log::format("Cannot make the editing folder %s: %s", folder.c_str(), error.c_str());
        return;
    }
    std::string path = folder + "/rendered-XXXXXX.jpg";
    const int fd = ::mkstemps(path.data(), 4);
    if (fd < 0) {
        Log::format("Cannot make a file in %s: %s", folder.c_str(), std::strerror(errno));
        return;
    }
    ::close(fd);
    renderedContentPath_ = path;
}

ContentEditingOutput::~ContentEditingOutput() {
    if (!renderedContentPath_.empty()) ::unlink(renderedContentPath_.c_str());
}

bool ContentEditingOutput::writeRenderedContent(std::string_view jpeg, std::string* error) const {
    if (renderedContentPath_.empty()) {
        if (error) *error = "no place for the rendered picture";
        return false;
    }
    return writeFileAtomically(renderedContentPath_, jpeg, error);
}

bool ContentEditingOutput::writeRenderedImage(const Bitmap& picture, double quality, std::string* error) const {
    auto jpeg = encodeJpeg(picture, quality, error);
    return jpeg && writeRenderedContent(*jpeg, error);
}

} // namespace halvane
