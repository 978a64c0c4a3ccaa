#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/CancelToken.h"
#include "platform/image/Bitmap.h"

namespace halvane {

class UrlFetcher;
class UrlResponseCache;

// One block of an article's body: "type" ("text" or "image"), "text" (Base64
// of UTF-8 HTML), "url" (picture), "roundcorner", and any other attribute,
// carried along unchanged.
using EditorialObject = std::map<std::string, std::string>;

// One article: a title over a main picture and a body of text and picture
// blocks. Its pictures may be resources of the program, files in the
// documents folder, or web addresses that preparing fetches once and stores.
class Editorial : public std::enable_shared_from_this<Editorial> {
public:
    bool getFavorized() const { return favorized_; }
    void setFavorized(bool favorized) { favorized_ = favorized; }
    int getEditorialCategory() const { return editorialCategory_; }
    void setEditorialCategory(int category) { editorialCategory_ = category; }
    int getEditorialId() const { return editorialId_; }
    void setEditorialId(int id) { editorialId_ = id; }
    const std::string& getMainEditorialImagePath() const { return mainEditorialImagePath_; }
    void setMainEditorialImagePath(const std::string& path) { mainEditorialImagePath_ = path; }
    const BitmapRef& getMainEditorialImage() const { return mainEditorialImage_; }
    void setMainEditorialImage(BitmapRef image) { mainEditorialImage_ = std::move(image); }
    const std::vector<EditorialObject>& getEditorialObjects() const { return editorialObjects_; }
    std::vector<EditorialObject>& getEditorialObjects() { return editorialObjects_; }
    void setEditorialObjects(std::vector<EditorialObject> objects) { editorialObjects_ = std::move(objects); }
    const std::string& getTitleColor() const { return titleColor_; }
    void setTitleColor(const std::string& color) { titleColor_ = color; }
    const std::string& getTitle() const { return title_; }
    void setTitle(const std::string& title) { title_ = title; }

    // Makes the article ready without holding a thread while pictures are on
    // their way: web pictures are fetched one after another (through the
    // cache), decoded and stored as PNG in the documents folder's "editorial"
    // folder on the library queue, and the article pointed at them; the main
    // picture is loaded. A ready article goes to `ready` on the main queue;
    // one that cannot be made ready goes to `failed` there instead. Nothing
    // is delivered once `cancel` is cancelled.
    void downloadOrLoadAllImages(std::shared_ptr<UrlFetcher> fetcher, std::shared_ptr<UrlResponseCache> cache,
                                 std::function<void(std::shared_ptr<Editorial>)> ready,
                                 std::function<void(std::shared_ptr<Editorial>)> failed = {},
                                 CancelToken cancel = CancelToken());
    // The same steps with the outcome on the library queue: false when a web
    // picture could not be fetched or decoded (the article is not offered in
    // this run); the body changes only when all of its pictures came.
    void prepareAllImages(std::shared_ptr<UrlFetcher> fetcher, std::shared_ptr<UrlResponseCache> cache,
                          CancelToken cancel, std::function<void(bool ok)> done);

    // True for "http..." picture paths, which preparing fetches.
    static bool isWebPath(const std::string& path);
    // A picture name read from a file may name a resource or a documents file
    // but never leads out of their folders: relative, without "..", without
    // a backslash or control characters.
    static bool isSafePictureName(const std::string& name);
    // A body picture as the article view shows it: the documents file of that
    // name, else the program's picture of that name; nothing for an unsafe name.
    static BitmapRef loadBodyPicture(const std::string& name);

    // Largest picture accepted from the web.
    static constexpr int64_t kMaxPictureBytes = 32 * 1024 * 1024;
    static constexpr int64_t kMaxPicturePixels = 48 * 1000 * 1000;

private:
    bool favorized_ = false;
    int editorialCategory_ = 0;
    int editorialId_ = 0;
    std::string mainEditorialImagePath_;
    BitmapRef mainEditorialImage_;
    std::vector<EditorialObject> editorialObjects_;
    std::string titleColor_ = "#ffffff";
    std::string title_;
};

using EditorialRef = std::shared_ptr<Editorial>;

} // namespace halvane
