/*
 * Prepares a picture for sharing. On the library queue it encodes the picture, decodes the bytes
 * back, and writes them into a private cache folder under a time-stamped name. It then posts the
 * result on the main queue. The folder is created owner-only and cleared of files more than a day
 * old before each write.
 */
#include "print/save/ShareImage.h"

#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <filesystem>

#include "foundation/Util.h"
#include "platform/AtomicFile.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "foundation/NotificationNames.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/image/ImageCodec.h"

namespace halvane {

namespace fs = std::filesystem;

namespace {

void clearOldFiles(const std::string& folder) {
    std::error_code ec;
    // The cut-off is 24 hours before now on the filesystem clock; errors are collected in `ec` and
    // never thrown.
    const auto limit = fs::file_time_type::clock::now() - std::chrono::hours(24);
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.is_regular_file(ec) && entry.last_write_time(ec) < limit) fs::remove(entry.path(), ec);
}

std::string shareFileName(ImageFormat format) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char name[64];
    // The name is local time to the second, with dots between hours, minutes and seconds; the
    // format's extension is added after it.
    std::strftime(name, sizeof name, "Halvane %Y-%m-%d %H.%M.%S", &local);
    return std::string(name) + "." + fileExtensionFor(format);
}

} // namespace

std::string ShareImage::shareFolder() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    // XDG_CACHE_HOME is used when set and non-empty; otherwise HOME/.cache, or /tmp/.cache when
    // HOME is unset.
    std::string base = cache && *cache ? cache : std::string(home ? home : "/tmp") + "/.cache";
    return base + "/Halvane/share";
}

void ShareImage::shareImage(const BitmapRef& picture, std::function<void(const std::string&)> done) {
    Dispatch::async(WorkQueue::Library, [picture, done] {
        std::string error;
        SharedImage shared;
        if (!picture) error = "There is no picture to share";
        std::optional<std::string> bytes;
        // Encoding is skipped once an error is set; an empty result leaves the encoder's error in
        // place.
        if (error.empty()) bytes = Util::encodeForSaving(*picture, &error);
        if (bytes) {
            // What the file decodes to is what is shared, as a receiver would see it.
            shared.picture = decodeImage(*bytes, &error);
            const std::string folder = shareFolder();
            std::error_code ec;
            // Creation errors are ignored; the folder is then restricted to its owner (0700).
            fs::create_directories(folder, ec);
            ::chmod(folder.c_str(), 0700);
            clearOldFiles(folder);
            // The extension follows the format sniffed from the encoded bytes.
            std::string path = folder + "/" + shareFileName(sniffImageFormat(*bytes));
            // On a clash a counter starting at 2 is appended to the stem, giving "name 2", then
            // "name 3", until the path is free.
            for (int n = 2; fs::exists(path, ec); ++n)
                path = folder + "/" + fs::path(shareFileName(sniffImageFormat(*bytes))).stem().string() + " " +
                       std::to_string(n) + "." + fileExtensionFor(sniffImageFormat(*bytes));
            // The path is kept only when the decoded picture exists and the atomic write
            // succeeded.
            if (shared.picture && writeFileAtomically(path, *bytes, &error)) shared.path = path;
        }
        if (!shared.picture || shared.path.empty()) {
            if (error.empty()) error = "The picture could not be prepared for sharing";
            Log::format("Could not share the picture: %s", error.c_str());
        }
        Dispatch::main([shared, error, done] {
            // The notification is posted only for a complete share; `done` gets an empty string on
            // success and the error otherwise.
            if (shared.picture && !shared.path.empty())
                NotificationCenter::defaultCenter().post(notification::shareSavedImage, shared);
            if (done) done(shared.path.empty() ? error : std::string());
        });
    });
}

} // namespace halvane
