#include "platform/photos/ThumbnailCache.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>

#include "platform/Log.h"
#include "platform/image/ImageCodec.h"
#include "platform/image/PngCodec.h"
#include "platform/image/Resample.h"
#include "platform/photos/LibraryFiles.h"

namespace halvane {

namespace {

const char* subfolder(ThumbnailCache::Size size) { return size == ThumbnailCache::Size::Normal ? "normal" : "large"; }

// Bytes GLib leaves as they are in a file URI's path.
bool unreserved(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
    case '!': case '$': case '&': case '\'': case '(': case ')': case '*': case '+': case ',':
    case '-': case '.': case '/': case ':': case '=': case '@': case '_': case '~':
        return true;
    default:
        return false;
    }
}

// A cache file is a convenience: written to a temporary and renamed so no one
// reads half of one, but not flushed to disk; a thumbnail damaged by a power
// cut fails to decode or to match and is simply made again.
bool writeCacheFile(const std::string& path, const std::string& bytes) {
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    ::fchmod(fd, 0600);
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(fd);
            ::unlink(temp.c_str());
            return false;
        }
        p += n;
        left -= size_t(n);
    }
    if (::close(fd) != 0 || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

bool makeFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) return true;
    if (errno != ENOENT) return false;
    return makeFolder(LibraryFiles::folderOf(path)) && (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST);
}

} // namespace

ThumbnailCache::ThumbnailCache(std::string folder)
    : folder_(folder.empty() ? LibraryFiles::cacheHome() + "/thumbnails" : std::move(folder)) {}

std::string ThumbnailCache::uriForPath(const std::string& path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char c : path) {
        if (unreserved(c)) {
            uri += char(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

std::string ThumbnailCache::thumbnailPath(const std::string& uri, Size size) const {
    const QByteArray md5 =
        QCryptographicHash::hash(QByteArray(uri.data(), qsizetype(uri.size())), QCryptographicHash::Md5).toHex();
    return folder_ + "/" + subfolder(size) + "/" + md5.toStdString() + ".png";
}

int ThumbnailCache::sizeFor(int longerSide) {
    if (longerSide <= 128) return 128;
    if (longerSide <= 256) return 256;
    return 0;
}

BitmapRef ThumbnailCache::cached(const std::string& path, Size size) const {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return nullptr;
    const std::string uri = uriForPath(path);
    auto bytes = LibraryFiles::readRegularFile(thumbnailPath(uri, size), 4 << 20, nullptr);
    if (!bytes) return nullptr;
    bool uriMatches = false, mtimeMatches = false;
    for (const auto& t : readPngText(*bytes)) {
        if (t.key == "Thumb::URI") uriMatches = t.text == uri;
        else if (t.key == "Thumb::MTime") mtimeMatches = std::strtoll(t.text.c_str(), nullptr, 10) == st.st_mtime;
        else if (t.key == "Thumb::Size" && std::strtoll(t.text.c_str(), nullptr, 10) != st.st_size) return nullptr;
    }
    if (!uriMatches || !mtimeMatches) return nullptr;
    DecodeOptions options;
    options.keepMetadata = false;
    return decodeImage(*bytes, options);
}

BitmapRef ThumbnailCache::make(const std::string& path, Size size, std::string* reason) {
    std::string why;
    auto bytes = LibraryFiles::readRegularFile(path, 0, &why);
    if (!bytes) {
        if (reason) *reason = why;
        return nullptr;
    }
    return makeFromData(*bytes, size, reason);
}

BitmapRef ThumbnailCache::makeFromData(std::string_view bytes, Size size, std::string* reason) {
    return fitToSize(decodeForSize(bytes, size, reason), size);
}

BitmapRef ThumbnailCache::decodeForSize(std::string_view bytes, Size size, std::string* reason) {
    const int box = int(size);
    std::string why;
    auto info = readImageInfo(bytes, &why);
    if (!info) {
        if (reason) *reason = why;
        return nullptr;
    }
    DecodeOptions options;
    options.keepMetadata = false;
    // A raw file's own preview is made for this and far quicker than a development.
    options.preferEmbeddedPreview = true;
    const int w = info->uprightWidth(), h = info->uprightHeight();
    if (w >= h)
        options.minWidth = std::min(box, w);
    else
        options.minHeight = std::min(box, h);
    BitmapRef picture = decodeImage(bytes, options, &why);
    if (!picture && reason) *reason = why;
    return picture;
}

BitmapRef ThumbnailCache::fitToSize(const BitmapRef& picture, Size size) {
    if (!picture) return nullptr;
    const int box = int(size);
    const int longer = std::max(picture->width(), picture->height());
    if (longer <= box) return picture; // small pictures are not blown up
    const double scale = double(box) / longer;
    const int tw = std::max(1, int(std::lround(picture->width() * scale)));
    const int th = std::max(1, int(std::lround(picture->height() * scale)));
    return resample(*picture, tw, th);
}

bool ThumbnailCache::store(const std::string& path, int64_t mtime, int64_t fileSize, const Bitmap& thumbnail,
                           Size size) const {
    const std::string uri = uriForPath(path);
    const std::string target = thumbnailPath(uri, size);
    if (!makeFolder(LibraryFiles::folderOf(target))) return false;
    auto png = encodePng(thumbnail, {{"Thumb::URI", uri},
                                     {"Thumb::MTime", std::to_string(mtime)},
                                     {"Thumb::Size", std::to_string(fileSize)},
                                     {"Software", "Halvane"}});
    return png && writeCacheFile(target, *png);
}

BitmapRef ThumbnailCache::thumbnail(const std::string& path, Size size, std::string* reason) const {
    if (auto hit = cached(path, size)) return hit;
    struct stat before {};
    if (::stat(path.c_str(), &before) != 0) {
        if (reason) *reason = "cannot reach " + path;
        return nullptr;
    }
    BitmapRef made = make(path, size, reason);
    if (!made) return nullptr;
    // Stored only when the file did not change while it was read.
    struct stat after {};
    if (::stat(path.c_str(), &after) == 0 && after.st_mtime == before.st_mtime && after.st_size == before.st_size &&
        after.st_ino == before.st_ino) {
        if (!store(path, int64_t(before.st_mtime), int64_t(before.st_size), *made, size))
            Log::format("Could not store a thumbnail of %s in %s", path.c_str(), folder_.c_str());
    }
    return made;
}

} // namespace halvane
