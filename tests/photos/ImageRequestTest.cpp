/*
 * Tests ImageManager on top of a PhotoLibrary, both its synchronous image() call and its
 * asynchronous requestImage() call. Results are sized by the target and the content mode, and are
 * served from a thumbnail cache on disk under the test home. The fixture writes pictures in
 * several formats, with HEIC only when it can be encoded, whose first channel values (120 or 40)
 * show which picture came back. Tests cover cache paths and metadata, stale thumbnails,
 * cancellation, a degraded answer followed by the final one, the original version of an edited
 * picture, and failures.
 */
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "photos/PhotoTestSupport.h"
#include "platform/Dispatch.h"
#include "platform/image/HeifCodec.h"
#include "platform/image/ImageCodec.h"
#include "platform/image/PngCodec.h"
#include "platform/photos/ImageManager.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/photos/ThumbnailCache.h"
#include "print/Print.h"

namespace halvane::test {
namespace {

namespace fs = std::filesystem;
using Mode = ImageContentMode;
using Delivery = ImageRequestOptions::DeliveryMode;

// TearDown resets the manager before the library because the manager is built on a reference to
// *library_.
class ImageRequestTest : public PhotoLibraryTest {
protected:
    void SetUp() override {
        PhotoLibraryTest::SetUp();
        library_ = std::make_unique<PhotoLibrary>(root());
        manager_ = std::make_unique<ImageManager>(*library_);
        putFile(at("big.jpg"), makeJpeg(800, 600, 120, "2020:01:01 00:00:00"));
        putFile(at("small.png"), makePng(60, 30, 40));
        putFile(at("web.webp"), makePicture(ImageFormat::Webp, 400, 300, 40));
        if (canEncodeHeif()) putFile(at("phone.heic"), makePicture(ImageFormat::Heif, 400, 300, 40));
    }
    // Dereferences without a check, so each id must exist in the library.
    PhotoAsset asset(const std::string& id) { return *library_->fetchAsset(id); }

    void TearDown() override {
        manager_.reset();
        library_.reset();
        PhotoLibraryTest::TearDown();
    }
    std::unique_ptr<PhotoLibrary> library_;
    std::unique_ptr<ImageManager> manager_;
};

TEST_F(ImageRequestTest, ResultSizesFollowTargetAndMode) {
    struct Case {
        const char* id;
        int tw, th;
        Mode mode;
        int w, h;
    };
    // AspectFit scales by the smaller ratio: 800x600 into 200x200 is 0.25, giving 200x150.
    // AspectFill scales by the larger ratio, 1/3, giving 266.7, which is rounded to 267, by 200.
    const Case cases[] = {
        {"big.jpg", 200, 200, Mode::AspectFit, 200, 150},   // from the large thumbnail
        {"big.jpg", 100, 100, Mode::AspectFit, 100, 75},    // from the normal one
        {"big.jpg", 200, 200, Mode::AspectFill, 267, 200},  // covers the target, not cut
        {"big.jpg", 400, 400, Mode::AspectFit, 400, 300},   // a scaled decode
        {"big.jpg", ImageManager::kMaximumSize, ImageManager::kMaximumSize, Mode::AspectFit, 800, 600},
        {"big.jpg", 5000, 5000, Mode::AspectFit, 800, 600}, // never larger than the picture
        {"small.png", 200, 200, Mode::AspectFit, 60, 30},
        {"web.webp", 200, 200, Mode::AspectFit, 200, 150},
        {"phone.heic", 200, 200, Mode::AspectFit, 200, 150},
    };
    for (const auto& c : cases) {
        // A HEIC case is skipped whenever the fixture could not write phone.heic.
        if (std::string(c.id) == "phone.heic" && !canEncodeHeif()) continue;
        ImageRequestOptions options;
        options.deliveryMode = Delivery::HighQualityFormat;
        std::string reason;
        auto image = manager_->image(asset(c.id), c.tw, c.th, c.mode, options, &reason);
        ASSERT_TRUE(image) << c.id << " " << reason;
        EXPECT_EQ(image->width(), c.w) << c.id << " " << c.tw;
        EXPECT_EQ(image->height(), c.h) << c.id << " " << c.tw;
        // c.id[0] == 'b' picks big.jpg, written with 120; every other picture was written with 40.
        EXPECT_NEAR(image->pixel(image->width() / 2, image->height() / 2)[0], c.id[0] == 'b' ? 120 : 40, 6);
    }
}

TEST_F(ImageRequestTest, ThumbnailsFollowTheFreedesktopCache) {
    const PhotoAsset big = asset("big.jpg");
    const std::string uri = ThumbnailCache::uriForPath(big.path());
    // Spaces, #, ; and the UTF-8 bytes of é are percent-encoded, while ( ) and ~ stay as they are.
    EXPECT_EQ(ThumbnailCache::uriForPath("/a b/c#d;e(1)~é.jpg"), "file:///a%20b/c%23d%3Be(1)~%C3%A9.jpg");
    const std::string cached = manager_->thumbnailCache().thumbnailPath(uri, ThumbnailCache::Size::Large);
    // rfind with position 0 checks that the cached path starts with the large thumbnail folder.
    EXPECT_EQ(cached.rfind(home_.file(".cache/thumbnails/large/"), 0), 0u) << cached;
    EXPECT_EQ(ThumbnailCache("/x").thumbnailPath("file:///home/jens/photos/me.png", ThumbnailCache::Size::Normal),
              "/x/normal/c6ee772d9e49320e97ec29a7eb5b1697.png"); // the convention's own example

    ImageRequestOptions options;
    ASSERT_TRUE(manager_->image(big, 200, 200, Mode::AspectFit, options));
    ASSERT_TRUE(fs::exists(cached));
    const std::string png = readFile(cached);
    auto thumb = decodeImage(png);
    ASSERT_TRUE(thumb);
    // A large thumbnail's longer side is 256, so 800x600 becomes 256x192.
    EXPECT_EQ(thumb->width(), 256);
    EXPECT_EQ(thumb->height(), 192);
    std::map<std::string, std::string> text;
    for (const auto& t : readPngText(png)) text[t.key] = t.text;
    EXPECT_EQ(text["Thumb::URI"], uri);
    struct stat st {};
    ASSERT_EQ(::stat(big.path().c_str(), &st), 0);
    // The cached thumbnail records the source file's modification time in whole seconds, and a
    // later file change is judged against it.
    EXPECT_EQ(text["Thumb::MTime"], std::to_string(st.st_mtime));

    // The cache serves the next request: a stand-in thumbnail with valid
    // chunks (pure blue) is what comes back.
    auto blue = Bitmap::create(256, 192);
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 256; ++x) {
            // Channel 2 and channel 3 are set to 255, while channel 0 is left alone.
            uint8_t* p = blue->pixel(x, y);
            p[2] = p[3] = 255;
        }
    // Reusing the first PNG's text chunks keeps URI and MTime matching, so the cache accepts this
    // file as valid.
    writeFile(cached, *encodePng(*blue, readPngText(png)));
    auto again = manager_->image(big, 200, 200, Mode::AspectFit, options);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->pixel(100, 75)[2], 255);
    // Blue at the centre proves the answer came from the cached file, not from a new decode.
    EXPECT_EQ(again->pixel(100, 75)[0], 0);

    // A changed file makes its thumbnail stale.
    putFile(big.path(), makeJpeg(800, 600, 30));
    // Setting a new modification time makes the stored MTime stale, so the cache must be passed
    // over.
    setFileTime(big.path(), 1700000000);
    auto fresh = manager_->image(asset("big.jpg"), 200, 200, Mode::AspectFit, options);
    ASSERT_TRUE(fresh);
    EXPECT_NEAR(fresh->pixel(100, 75)[0], 30, 6);
}

TEST_F(ImageRequestTest, RequestsAnswerOnTheMainQueueAndCancelledOnesNever) {
    const PhotoAsset big = asset("big.jpg");
    ImageRequestOptions options;
    options.deliveryMode = Delivery::HighQualityFormat;
    std::vector<int> answered;
    bool allOnMain = true;
    std::vector<ImageRequestId> ids;
    // Twenty requests with growing targets, from 100 up to 480.
    for (int i = 0; i < 20; ++i) {
        ids.push_back(manager_->requestImage(big, 100 + i * 20, 100 + i * 20, Mode::AspectFit, options,
                                            [&, i](BitmapRef image, const ImageResultInfo& info) {
                                                allOnMain = allOnMain && Dispatch::isMainThread();
                                                EXPECT_TRUE(image);
                                                EXPECT_FALSE(info.degraded);
                                                answered.push_back(i);
                                            }));
    }
    // Every odd one is cancelled at once, as a reused grid cell does.
    for (int i = 1; i < 20; i += 2) manager_->cancelImageRequest(ids[i]);
    ASSERT_TRUE(runEventsUntil([&] { return answered.size() >= 10; }));
    // Waiting for all the work and then pumping more lets a late answer from a cancelled request
    // show up in the count.
    manager_->waitForDone();
    runEventsFor(0.1);
    EXPECT_TRUE(allOnMain);
    ASSERT_EQ(answered.size(), 10u);
    for (int i : answered) EXPECT_EQ(i % 2, 0);
    // Every request id must be distinct and none may be 0.
    EXPECT_EQ(std::set<ImageRequestId>(ids.begin(), ids.end()).size(), ids.size());
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 0), 0);
}

TEST_F(ImageRequestTest, OpportunisticRequestsShowTheCachedThumbnailFirst) {
    const PhotoAsset big = asset("big.jpg");
    // A 256 target fills the large thumbnail that the next request can show first.
    ASSERT_TRUE(manager_->image(big, 256, 256, Mode::AspectFit, {})); // fills the cache
    std::vector<std::pair<int, bool>> results; // width, degraded
    manager_->requestImage(big, ImageManager::kMaximumSize, ImageManager::kMaximumSize, Mode::AspectFit, {},
                          [&](BitmapRef image, const ImageResultInfo& info) {
                              results.emplace_back(image ? image->width() : 0, info.degraded);
                          });
    // With default options, the cached thumbnail comes first marked degraded, then the full
    // 800-wide decode follows.
    ASSERT_TRUE(runEventsUntil([&] { return results.size() == 2; }));
    EXPECT_EQ(results[0], std::make_pair(256, true));
    EXPECT_EQ(results[1], std::make_pair(800, false));
}

TEST_F(ImageRequestTest, OriginalVersionOfAnEditedPicture) {
    const PhotoAsset big = asset("big.jpg");
    auto input = library_->contentEditingInput(big, canHandleAdjustmentData);
    auto output = std::make_shared<ContentEditingOutput>(*input);
    output->writeRenderedContent(makeJpeg(800, 600, 240));
    output->setAdjustmentData({kPrintFormatIdentifier, "1.0", "<print>\n</print>"});
    auto request = AssetChangeRequest::changeRequestForAsset(big);
    request.setContentEditingOutput(output);
    ASSERT_TRUE(library_->performChangesAndWait(request));

    const PhotoAsset edited = asset("big.jpg");
    ImageRequestOptions current, original;
    // Two option sets that differ only in version, current versus original.
    original.version = ImageRequestOptions::Version::Original;
    // 200 is within thumbnail sizes, while 500 is above the large one, so both the thumbnail path
    // and the decode path must honour the version.
    for (int size : {200, 500}) {
        auto now = manager_->image(edited, size, size, Mode::AspectFit, current);
        auto before = manager_->image(edited, size, size, Mode::AspectFit, original);
        ASSERT_TRUE(now && before);
        EXPECT_NEAR(now->pixel(10, 10)[0], 240, 6) << size;
        EXPECT_NEAR(before->pixel(10, 10)[0], 120, 6) << size;
    }
}

TEST_F(ImageRequestTest, MissingAndBrokenPicturesAnswerWithAReason) {
    const PhotoAsset big = asset("big.jpg");
    // The asset was fetched before the delete, so the request goes to a file that no longer
    // exists.
    fs::remove(big.path());
    std::optional<ImageResultInfo> info;
    manager_->requestImage(big, 100, 100, Mode::AspectFit, {}, [&](BitmapRef image, const ImageResultInfo& i) {
        EXPECT_FALSE(image);
        info = i;
    });
    ASSERT_TRUE(runEventsUntil([&] { return info.has_value(); }));
    EXPECT_FALSE(info->error.empty());
    // Only the first 300 bytes are kept, so decoding must fail and give a reason.
    putFile(big.path(), makeJpeg(800, 600, 1).substr(0, 300)); // cut short
    std::string reason;
    EXPECT_FALSE(manager_->image(big, 100, 100, Mode::AspectFit, {}, &reason));
    EXPECT_FALSE(reason.empty());
}

} // namespace
} // namespace halvane::test
