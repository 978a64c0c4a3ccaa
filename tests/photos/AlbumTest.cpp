#include <chrono>
#include <filesystem>

#include <gtest/gtest.h>

#include "photos/PhotoTestSupport.h"
#include "platform/image/HeifCodec.h"
#include "platform/image/ImageMetadata.h"
#include "platform/photos/PhotoLibrary.h"

namespace halvane::test {
namespace {

using Kind = PhotoAlbum::Kind;
using Subtype = PhotoAlbum::Subtype;

std::vector<std::string> ids(const std::vector<PhotoAsset>& assets) {
    std::vector<std::string> out;
    for (const auto& a : assets) out.push_back(a.localIdentifier());
    return out;
}

const PhotoAlbum* byTitle(const std::vector<PhotoAlbum>& albums, const std::string& title) {
    for (const auto& a : albums)
        if (a.localizedTitle() == title) return &a;
    return nullptr;
}

class AlbumTest : public PhotoLibraryTest {
protected:
    void SetUp() override {
        PhotoLibraryTest::SetUp();
        putFile(at("root.jpg"), makeJpeg(40, 30, 1, "2021:05:01 10:00:00"));
        putFile(at("Trips/2019/beach.jpg"), makeJpeg(30, 20, 2, "2019:07:01 12:00:00"));
        putFile(at("Trips/2020/hill.jpg"), makeJpeg(20, 30, 3, "2020:08:01 12:00:00"));
        putFile(at("Family/kids.jpg"), makeJpeg(64, 32, 4, "2022:01:01 09:00:00", 6)); // stored sideways
        putFile(at("Family/old/scan.png"), makePng(16, 12, 5));                      // no EXIF: file time
        setFileTime(at("Family/old/scan.png"), 946684800);                             // 2000-01-01
        putFile(at("Halvane/Halvane 2023-01-01 10.00.00.jpg"), makeJpeg(10, 10, 6, "2023:01:01 10:00:00"));
        putFile(at("Empty/.keep"), "");
        // What the program keeps for itself, and what is not a picture.
        putFile(at("Family/.halvane-originals/kids.jpg"), makeJpeg(64, 32, 7, "2022:01:01 09:00:00"));
        putFile(at("Family/notes.txt"), "hello");
        putFile(at(".hidden/secret.jpg"), makeJpeg(8, 8, 8));
    }
};

TEST_F(AlbumTest, SmartAlbumsListEveryPictureNewestFirst) {
    PhotoLibrary library(root());
    auto smart = library.fetchSmartAlbums();
    ASSERT_EQ(smart.size(), 3u);
    EXPECT_EQ(smart[0].localizedTitle(), "All Photos");
    EXPECT_EQ(smart[1].localizedTitle(), "Recently Added");
    EXPECT_EQ(smart[2].localizedTitle(), "Halvane");

    EXPECT_EQ(ids(library.fetchAssets(smart[0])),
              (std::vector<std::string>{"Halvane/Halvane 2023-01-01 10.00.00.jpg", "Family/kids.jpg", "root.jpg",
                                        "Trips/2020/hill.jpg", "Trips/2019/beach.jpg", "Family/old/scan.png"}));
    EXPECT_EQ(ids(library.fetchAssets(smart[2])),
              (std::vector<std::string>{"Halvane/Halvane 2023-01-01 10.00.00.jpg"}));

    // Recently Added goes by when the file came in, not by its picture date.
    EXPECT_EQ(library.fetchAssets(smart[1]).size(), 6u);
    library.setClockForTesting([] { return std::chrono::system_clock::now() + std::chrono::hours(24 * 31); });
    EXPECT_TRUE(library.fetchAssets(smart[1]).empty());
}

TEST_F(AlbumTest, AssetsKnowTheirUprightSizeAndDates) {
    PhotoLibrary library(root());
    auto kids = library.fetchAsset("Family/kids.jpg");
    ASSERT_TRUE(kids);
    EXPECT_EQ(kids->pixelWidth(), 32); // orientation 6: turned upright
    EXPECT_EQ(kids->pixelHeight(), 64);
    EXPECT_TRUE(kids->hasAdjustments());
    auto scan = library.fetchAsset("Family/old/scan.png");
    ASSERT_TRUE(scan);
    EXPECT_EQ(std::chrono::system_clock::to_time_t(scan->creationDate()), 946684800);
    EXPECT_EQ(scan->pixelWidth(), 16);
    EXPECT_FALSE(scan->hasAdjustments());
    // Hidden, missing and outside paths are no assets.
    for (const char* id : {"Family/.halvane-originals/kids.jpg", ".hidden/secret.jpg", "../Pictures/root.jpg",
                           "/etc/passwd", "Family/notes.txt", "nothing.jpg", ""})
        EXPECT_FALSE(library.fetchAsset(id)) << id;
}

TEST_F(AlbumTest, HeifAndWebpPicturesAreListedLikeTheRest) {
    const bool heic = canEncodeHeif();
    if (heic) {
        // Noise, so the file is far larger than the header the scanner reads
        // first, with the EXIF item behind the picture data.
        auto noisy = Bitmap::create(480, 360);
        uint32_t seed = 12345;
        for (size_t i = 0; i < noisy->byteCount(); ++i) {
            seed = seed * 1664525u + 1013904223u;
            noisy->data()[i] = (i % 4 == 3) ? 255 : uint8_t(seed >> 24);
        }
        auto metadata = std::make_shared<ImageMetadata>();
        metadata->exif = makeExif(1, "2024:03:01 08:00:00");
        noisy->setMetadata(metadata);
        auto bytes = encodeImage(*noisy, ImageFormat::Heif, 0.95);
        ASSERT_TRUE(bytes);
        ASSERT_GT(bytes->size(), 200u * 1024);
        putFile(at("Phone/IMG_0001.HEIC"), *bytes);
    }
    putFile(at("Phone/web.webp"), makePicture(ImageFormat::Webp, 30, 60, 9, "2018:03:01 08:00:00"));
    PhotoLibrary library(root());
    auto all = ids(library.fetchAssets(library.fetchSmartAlbums()[0]));
    if (heic) {
        ASSERT_FALSE(all.empty());
        EXPECT_EQ(all.front(), "Phone/IMG_0001.HEIC"); // the newest by its EXIF date
        auto asset = library.fetchAsset("Phone/IMG_0001.HEIC");
        ASSERT_TRUE(asset);
        EXPECT_EQ(asset->pixelWidth(), 480);
        EXPECT_EQ(asset->pixelHeight(), 360);
    }
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[all.size() - 2], "Phone/web.webp"); // older than all but the scan
    auto web = library.fetchAsset("Phone/web.webp");
    ASSERT_TRUE(web);
    EXPECT_EQ(web->pixelWidth(), 30);
    EXPECT_EQ(web->pixelHeight(), 60);
}

TEST_F(AlbumTest, UserCollectionsAreTheRootsSubfolders) {
    PhotoLibrary library(root());
    auto top = library.fetchTopLevelUserCollections();
    ASSERT_EQ(top.size(), 3u); // Empty, Family, Trips; Halvane is a smart album
    const PhotoAlbum* family = byTitle(top, "Family");
    const PhotoAlbum* trips = byTitle(top, "Trips");
    const PhotoAlbum* empty = byTitle(top, "Empty");
    ASSERT_TRUE(family && trips && empty);

    EXPECT_EQ(family->kind(), Kind::UserAlbum);
    EXPECT_EQ(ids(library.fetchAssets(*family)),
              (std::vector<std::string>{"Family/kids.jpg", "Family/old/scan.png"})); // counted recursively
    EXPECT_TRUE(library.fetchAssets(*empty).empty());

    // A folder holding only folders is a folder of albums.
    EXPECT_EQ(trips->kind(), Kind::Folder);
    EXPECT_FALSE(trips->isAlbum());
    EXPECT_TRUE(library.fetchAssets(*trips).empty());
    ASSERT_EQ(trips->children().size(), 2u);
    EXPECT_EQ(trips->children()[0].localizedTitle(), "2019");
    EXPECT_EQ(ids(library.fetchAssets(trips->children()[1])), (std::vector<std::string>{"Trips/2020/hill.jpg"}));
}

TEST_F(AlbumTest, ListingFollowsTheFolderAsItChanges) {
    PhotoLibrary library(root());
    const PhotoAlbum all(Kind::SmartAlbum, Subtype::AllPhotos, "All Photos", "");
    EXPECT_EQ(library.fetchAssets(all).size(), 6u);
    putFile(at("new.jpg"), makeJpeg(8, 8, 9, "2030:01:01 00:00:00"));
    std::filesystem::remove(at("root.jpg"));
    auto assets = library.fetchAssets(all);
    ASSERT_EQ(assets.size(), 6u);
    EXPECT_EQ(assets.front().localIdentifier(), "new.jpg");
    // A picture rewritten in place is read again.
    putFile(at("new.jpg"), makeJpeg(12, 9, 9, "2030:01:01 00:00:00"));
    EXPECT_EQ(library.fetchAsset("new.jpg")->pixelWidth(), 12);
    EXPECT_EQ(library.fetchAssets(all).front().pixelWidth(), 12);
}

} // namespace
} // namespace halvane::test
