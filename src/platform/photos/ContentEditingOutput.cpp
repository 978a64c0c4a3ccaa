#include "platform/photos/ContentEditingOutput.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/image/ImageCodec.h"
#include "platform/photos/LibraryFiles.h"

namespace halvane {

ContentEditingOutput::ContentEditingOutput(const ContentEditingInput& input)
    : assetIdentifier_(input.asset().localIdentifier()) {
    const std::string folder = LibraryFiles::cacheHome() + "/Halvane/editing";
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
