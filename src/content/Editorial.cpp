#include "content/Editorial.h"

#include <cstdio>

#include "content/ContentNetwork.h"
#include "foundation/Util.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/image/ImageCodec.h"

namespace halvane {

namespace {

// The bytes of a web picture decoded, or nothing (logged) when they cannot be had.
BitmapRef fetchPicture(UrlFetcher& fetcher, UrlResponseCache* cache, const std::string& url, int editorialId) {
    FetchRequest request;
    request.url = url;
    request.maxBytes = Editorial::kMaxPictureBytes;
    FetchResult result = ContentNetwork::fetchThroughCache(fetcher, cache, request);
    if (!result.ok) {
        Log::message("Article " + std::to_string(editorialId) + ": a picture could not be fetched: " + result.error);
        return nullptr;
    }
    DecodeOptions options;
    options.maxPixels = Editorial::kMaxPicturePixels;
    options.keepMetadata = false;
    std::string reason;
    BitmapRef image = decodeImage(result.body, options, &reason);
    if (!image) Log::message("Article " + std::to_string(editorialId) + ": a fetched picture is unreadable: " + reason);
    return image;
}

} // namespace

bool Editorial::isWebPath(const std::string& path) { return path.rfind("http", 0) == 0; }

bool Editorial::isSafePictureName(const std::string& name) {
    if (name.empty() || name[0] == '/' || name.size() > 1024) return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f || c == '\\') return false;
    return true;
}

BitmapRef Editorial::loadBodyPicture(const std::string& name) {
    if (!isSafePictureName(name)) return nullptr;
    if (BitmapRef image = Util::getImageFromDocumentsWithFileName(name)) return image;
    return Util::imageForDeviceWithName(name);
}

bool Editorial::prepareAllImages(UrlFetcher& fetcher, UrlResponseCache* cache) {
    // Main picture.
    if (isWebPath(mainEditorialImagePath_)) {
        BitmapRef image = fetchPicture(fetcher, cache, mainEditorialImagePath_, editorialId_);
        if (!image) return false;
        mainEditorialImage_ = image;
        char name[64];
        std::snprintf(name, sizeof name, "editorial/%d_e_mainimage.png", editorialId_);
        Util::saveImage(image, name);
        mainEditorialImagePath_ = name;
    } else if (isSafePictureName(mainEditorialImagePath_)) {
        mainEditorialImage_ = Util::imageForDeviceWithName(mainEditorialImagePath_);
    } else if (!mainEditorialImagePath_.empty()) {
        Log::message("Article " + std::to_string(editorialId_) + ": the main picture's name is refused");
    }

    // Body pictures: fetched and stored one by one, the object pointed at
    // the stored file. Nothing of the body changes unless all of them came.
    std::vector<EditorialObject> objects = editorialObjects_;
    for (EditorialObject& object : objects) {
        auto type = object.find("type");
        auto url = object.find("url");
        if (type == object.end() || type->second != "image" || url == object.end() || !isWebPath(url->second))
            continue;
        BitmapRef image = fetchPicture(fetcher, cache, url->second, editorialId_);
        if (!image) return false;
        const std::string name = "editorial/" + std::to_string(editorialId_) + "_e_" + Util::createUUID() + ".png";
        Util::saveImage(image, name);
        url->second = name;
    }
    editorialObjects_ = std::move(objects);
    return true;
}

void Editorial::downloadOrLoadAllImages(std::shared_ptr<UrlFetcher> fetcher, std::shared_ptr<UrlResponseCache> cache,
                                        std::function<void(std::shared_ptr<Editorial>)> ready,
                                        std::function<void(std::shared_ptr<Editorial>)> failed) {
    std::shared_ptr<Editorial> self = shared_from_this();
    Dispatch::async(WorkQueue::Library, [self, fetcher = std::move(fetcher), cache = std::move(cache), ready = std::move(ready),
                          failed = std::move(failed)]() {
        const bool ok = fetcher && self->prepareAllImages(*fetcher, cache.get());
        Dispatch::main([self, ok, ready, failed]() {
            if (ok) {
                if (ready) ready(self);
            } else if (failed) {
                failed(self);
            }
        });
    });
}

} // namespace halvane
