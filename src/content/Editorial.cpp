/*
 * Makes an article's pictures usable before it is shown. prepareAllImages settles the main picture
 * first: a web address is fetched through the cache, decoded under size limits, saved as a PNG and
 * the path pointed at it, while any other name is loaded from the program's resources. It then
 * hands a shared BodyPictures state to fetchRemainingBodyPictures. That function walks a copy of
 * the body one web picture at a time, with each fetch's callback resuming the walk, and writes the
 * copy back only when every picture arrived. downloadOrLoadAllImages moves the boolean outcome to
 * the main queue as ready or failed.
 */
#include "content/Editorial.h"

#include <cstdio>

#include "content/ContentNetwork.h"
#include "foundation/Util.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/image/ImageCodec.h"

namespace halvane {

namespace {

// The bytes of a web picture decoded, or nothing (logged) when they cannot
// be had; `done` runs on the library queue.
void fetchPicture(const std::shared_ptr<UrlFetcher>& fetcher, const std::shared_ptr<UrlResponseCache>& cache,
                  const std::string& url, int editorialId, const CancelToken& cancel,
                  std::function<void(BitmapRef)> done) {
    FetchRequest request;
    request.url = url;
    // Each picture is capped at kMaxPictureBytes on the fetch and at kMaxPicturePixels when
    // decoded.
    request.maxBytes = Editorial::kMaxPictureBytes;
    ContentNetwork::fetchThroughCache(fetcher, cache, std::move(request), cancel,
                                      [editorialId, done = std::move(done)](FetchResult result) {
                                          // A failed fetch is logged with the article id and
                                          // reported as a null picture, which every caller here
                                          // treats as failure of the whole preparation.
                                          if (!result.ok) {
                                              Log::message("Article " + std::to_string(editorialId) +
                                                           ": a picture could not be fetched: " + result.error);
                                              done(nullptr);
                                              return;
                                          }
                                          DecodeOptions options;
                                          options.maxPixels = Editorial::kMaxPicturePixels;
                                          options.keepMetadata = false;
                                          std::string reason;
                                          BitmapRef image = decodeImage(result.body, options, &reason);
                                          // An undecodable picture still reaches done, as null,
                                          // after the decoder's reason is logged.
                                          if (!image)
                                              Log::message("Article " + std::to_string(editorialId) +
                                                           ": a fetched picture is unreadable: " + reason);
                                          done(image);
                                      });
}

// The body pictures, one after another: each step starts the next from the
// library queue once its picture is stored.
struct BodyPictures {
    std::shared_ptr<Editorial> article;
    std::shared_ptr<UrlFetcher> fetcher;
    std::shared_ptr<UrlResponseCache> cache;
    CancelToken cancel;
    // Working copy of the body: rewritten urls land here, not in the article, until the walk ends.
    std::vector<EditorialObject> objects;
    size_t index = 0;
    std::function<void(bool)> done;
};

// Resumes the walk at state->index, skipping objects that are not image blocks with a web url. At
// the first web picture it starts a fetch and returns; the callback stores the picture, rewrites
// that object's url, advances the index and calls this again. A null picture ends the walk with
// done(false) and leaves the article's body untouched.
void fetchRemainingBodyPictures(const std::shared_ptr<BodyPictures>& state) {
    for (; state->index < state->objects.size(); ++state->index) {
        EditorialObject& object = state->objects[state->index];
        auto type = object.find("type");
        auto url = object.find("url");
        if (type == object.end() || type->second != "image" || url == object.end() ||
            !Editorial::isWebPath(url->second))
            continue;
        const int id = state->article->getEditorialId();
        // The loop returns right after this call, so index still names this object when the
        // callback runs.
        fetchPicture(state->fetcher, state->cache, url->second, id, state->cancel, [state, id](BitmapRef image) {
            if (!image) {
                state->done(false);
                return;
            }
            // A fresh identifier per stored picture, so preparing again makes new files;
            // EditorialManager's cleanup later deletes the unused ones.
            const std::string name = "editorial/" + std::to_string(id) + "_e_" + Util::createUUID() + ".png";
            Util::saveImage(image, name);
            state->objects[state->index]["url"] = name;
            ++state->index;
            fetchRemainingBodyPictures(state);
        });
        return;
    }
    // All of them came: only now does the body change.
    state->article->setEditorialObjects(std::move(state->objects));
    state->done(true);
}

} // namespace

bool Editorial::isWebPath(const std::string& path) { return path.rfind("http", 0) == 0; }

// Rejects empty, absolute or over-long names, any segment that is exactly "..", control characters
// and backslashes; "a/b.png" and "a/...png" pass, while "a/../b.png" and "/b.png" fail.
bool Editorial::isSafePictureName(const std::string& name) {
    if (name.empty() || name[0] == '/' || name.size() > 1024) return false;
    size_t start = 0;
    // Looping while start <= size also checks the segment after the last slash: for "a/.." the
    // last pass sees ".." with end == size.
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

// The documents file is tried first, so a picture stored by preparing wins over a program resource
// of the same name.
BitmapRef Editorial::loadBodyPicture(const std::string& name) {
    if (!isSafePictureName(name)) return nullptr;
    if (BitmapRef image = Util::getImageFromDocumentsWithFileName(name)) return image;
    return Util::imageForDeviceWithName(name);
}

void Editorial::prepareAllImages(std::shared_ptr<UrlFetcher> fetcher, std::shared_ptr<UrlResponseCache> cache,
                                 CancelToken cancel, std::function<void(bool ok)> done) {
    auto body = std::make_shared<BodyPictures>();
    body->article = shared_from_this();
    body->fetcher = std::move(fetcher);
    body->cache = std::move(cache);
    body->cancel = cancel;
    body->objects = editorialObjects_;
    body->done = std::move(done);
    // Even this immediate failure is posted to the library queue, so done never runs inside this
    // call.
    if (!body->fetcher) {
        Dispatch::async(WorkQueue::Library, [body] { body->done(false); });
        return;
    }

    // Main picture first, then the body's.
    if (isWebPath(mainEditorialImagePath_)) {
        fetchPicture(body->fetcher, body->cache, mainEditorialImagePath_, editorialId_, cancel, [body](BitmapRef image) {
            if (!image) {
                body->done(false);
                return;
            }
            Editorial& self = *body->article;
            self.mainEditorialImage_ = image;
            char name[64];
            // One fixed name per id, e.g. "editorial/7_e_mainimage.png" for id 7, so preparing
            // again overwrites this file instead of adding one.
            std::snprintf(name, sizeof name, "editorial/%d_e_mainimage.png", self.editorialId_);
            Util::saveImage(image, name);
            self.mainEditorialImagePath_ = name;
            fetchRemainingBodyPictures(body);
        });
        return;
    }
    Dispatch::async(WorkQueue::Library, [body] {
        // After cancellation neither picture is touched and done is not called.
        if (body->cancel.isCancelled()) return;
        Editorial& self = *body->article;
        // A safe name is looked up among program resources only; an unsafe non-empty name is
        // logged, and an empty one is skipped silently. The body walk follows either way.
        if (isSafePictureName(self.mainEditorialImagePath_)) {
            self.mainEditorialImage_ = Util::imageForDeviceWithName(self.mainEditorialImagePath_);
        } else if (!self.mainEditorialImagePath_.empty()) {
            Log::message("Article " + std::to_string(self.editorialId_) + ": the main picture's name is refused");
        }
        fetchRemainingBodyPictures(body);
    });
}

void Editorial::downloadOrLoadAllImages(std::shared_ptr<UrlFetcher> fetcher, std::shared_ptr<UrlResponseCache> cache,
                                        std::function<void(std::shared_ptr<Editorial>)> ready,
                                        std::function<void(std::shared_ptr<Editorial>)> failed, CancelToken cancel) {
    std::shared_ptr<Editorial> self = shared_from_this();
    prepareAllImages(std::move(fetcher), std::move(cache), cancel,
                     [self, cancel, ready = std::move(ready), failed = std::move(failed)](bool ok) {
                         Dispatch::main(cancel, [self, ok, ready, failed]() {
                             if (ok) {
                                 if (ready) ready(self);
                             } else if (failed) {
                                 failed(self);
                             }
                         });
                     });
}

} // namespace halvane
