#include <filesystem>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "photos/PhotoTestSupport.h"
#include "platform/Log.h"
#include "platform/photos/ImageManager.h"
#include "platform/photos/LibraryScanner.h"
#include "platform/photos/PhotoLibrary.h"

namespace halvane::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> allIds(PhotoLibrary& library) {
    std::vector<std::string> out;
    for (const auto& a : library.fetchAssets(library.fetchSmartAlbums()[0])) out.push_back(a.localIdentifier());
    std::sort(out.begin(), out.end());
    return out;
}

class BadInputTest : public PhotoLibraryTest {
protected:
    void SetUp() override {
        PhotoLibraryTest::SetUp();
        putFile(at("good.jpg"), makeJpeg(10, 10, 1));
        putFile(at("Sub/good2.png"), makePng(10, 10, 2));
    }
};

TEST_F(BadInputTest, BrokenFilesAreSkippedWithALogLine) {
    const std::string jpeg = makeJpeg(50, 50, 3);
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
    };
    const Case cases[] = {
        {"empty.jpg", [](const std::string& p) { putFile(p, ""); }},
        {"garbage.jpg", [](const std::string& p) { putFile(p, std::string(5000, 'x')); }},
        {"cut.jpg", [&](const std::string& p) { putFile(p, jpeg.substr(0, 40)); }},
        {"wrongkind.png", [](const std::string& p) { putFile(p, "GIF89a....."); }},
        {"folder.jpg", [](const std::string& p) { fs::create_directories(p); }},
        {"pipe.jpg", [](const std::string& p) { ::mkfifo(p.c_str(), 0644); }},
        {"outside.jpg", [&](const std::string& p) {
             putFile(home_.file("elsewhere.jpg"), jpeg);
             fs::create_symlink(home_.file("elsewhere.jpg"), p);
         }},
        {"loop", [&](const std::string& p) { fs::create_directory_symlink(root(), p); }},
        {"self.jpg", [](const std::string& p) { fs::create_symlink(p, p); }},
    };
    for (const auto& c : cases) c.make(at("Bad/" + std::string(c.name)));
    LogCapture log;
    PhotoLibrary library(root());
    EXPECT_EQ(allIds(library), (std::vector<std::string>{"Sub/good2.png", "good.jpg"}));
    for (const char* logged : {"empty.jpg", "garbage.jpg", "cut.jpg", "wrongkind.png", "outside.jpg", "loop"})
        EXPECT_TRUE(log.contains(logged)) << logged;
    // Known bad files are not read (or logged) again until they change.
    log.clear();
    EXPECT_EQ(allIds(library).size(), 2u);
    EXPECT_FALSE(log.contains("garbage.jpg"));
    // Requests for them fail cleanly.
    ImageManager manager(library);
    for (const char* name : {"empty.jpg", "garbage.jpg", "pipe.jpg", "self.jpg"})
        EXPECT_FALSE(library.fetchAsset(std::string("Bad/") + name)) << name;
}

TEST_F(BadInputTest, FilesAndFoldersThatVanishWhileListedAreSkipped) {
    putFile(at("Gone/a.jpg"), makeJpeg(10, 10, 3));
    putFile(at("Fleeting/b.jpg"), makeJpeg(10, 10, 4));
    LibraryScanner::setScanHookForTesting([&](const std::string& path) {
        if (path == at("Gone")) fs::remove_all(path);
        if (path == at("Fleeting/b.jpg")) fs::remove(path);
    });
    LogCapture log;
    PhotoLibrary library(root());
    EXPECT_EQ(allIds(library), (std::vector<std::string>{"Sub/good2.png", "good.jpg"}));
    EXPECT_TRUE(log.contains("Gone"));
    EXPECT_TRUE(log.contains("Fleeting/b.jpg"));
}

TEST_F(BadInputTest, PathsFromOutsideAreRefused) {
    putFile(home_.file("secret.jpg"), makeJpeg(10, 10, 5));
    fs::create_directory_symlink(home_.file(""), at("Link"));
    PhotoLibrary library(root());
    for (const char* id : {"../secret.jpg", "Link/secret.jpg", "Sub/../good.jpg", "./good.jpg", "Sub//good2.png"})
        EXPECT_FALSE(library.fetchAsset(id)) << id;
    PhotoAlbum linked(PhotoAlbum::Kind::UserAlbum, PhotoAlbum::Subtype::Regular, "Link", "Link");
    EXPECT_TRUE(library.fetchAssets(linked).empty());
    PhotoAlbum escape(PhotoAlbum::Kind::UserAlbum, PhotoAlbum::Subtype::Regular, "..", "..");
    EXPECT_TRUE(library.fetchAssets(escape).empty());
}

TEST_F(BadInputTest, ALibraryRootThatIsALinkIsFollowedOnce) {
    fs::create_directory_symlink(root(), home_.file("PicturesLink"));
    PhotoLibrary library(home_.file("PicturesLink"));
    EXPECT_EQ(library.root(), root());
    EXPECT_EQ(allIds(library).size(), 2u);
    PhotoLibrary missing(home_.file("NoSuchFolder"));
    EXPECT_TRUE(missing.fetchAssets(missing.fetchSmartAlbums()[0]).empty());
}

} // namespace
} // namespace halvane::test
