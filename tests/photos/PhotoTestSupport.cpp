#include "photos/PhotoTestSupport.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/time.h>
#include <thread>

#include <QCoreApplication>
#include <QEventLoop>

#include "platform/image/ImageCodec.h"
#include "platform/image/ImageMetadata.h"
#include "platform/image/PngCodec.h"
#include "platform/photos/CameraAuthorization.h"
#include "platform/photos/LibraryAuthorization.h"
#include "platform/photos/LibraryScanner.h"
#include "platform/photos/AssetFileStore.h"

namespace halvane::test {

bool runEventsUntil(const std::function<bool()>& done, double timeoutSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void runEventsFor(double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

std::string makeJpeg(int width, int height, uint8_t red, const std::string& date, int orientation) {
    auto bitmap = Bitmap::create(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = bitmap->pixel(x, y);
            p[0] = red;
            p[1] = uint8_t((x * 255) / std::max(1, width - 1));
            p[2] = uint8_t((y * 255) / std::max(1, height - 1));
            p[3] = 255;
        }
    if (!date.empty() || orientation != 1) {
        auto metadata = std::make_shared<ImageMetadata>();
        metadata->exif = makeExif(orientation, date);
        bitmap->setMetadata(metadata);
    }
    auto jpeg = encodeJpeg(*bitmap, 0.9);
    if (!jpeg) return {};
    // encodeJpeg writes orientation 1; put the asked one back for the test.
    if (orientation != 1) {
        std::string exif = makeExif(orientation, date);
        std::string app1 = std::string("\xFF\xE1", 2);
        const size_t length = exif.size() + 8;
        app1 += char(length >> 8);
        app1 += char(length & 0xFF);
        app1 += std::string("Exif\0\0", 6) + exif;
        // Replace whatever APP1 came out with ours, right after SOI.
        std::string out = jpeg->substr(0, 2) + app1;
        size_t pos = 2;
        while (pos + 4 <= jpeg->size() && uint8_t((*jpeg)[pos]) == 0xFF && uint8_t((*jpeg)[pos + 1]) >= 0xE0 &&
               uint8_t((*jpeg)[pos + 1]) <= 0xEF) {
            const size_t len = (uint8_t((*jpeg)[pos + 2]) << 8) | uint8_t((*jpeg)[pos + 3]);
            pos += 2 + len;
        }
        out += jpeg->substr(pos);
        return out;
    }
    return *jpeg;
}

std::string makePicture(ImageFormat format, int width, int height, uint8_t red, const std::string& date) {
    if (format == ImageFormat::Jpeg) return makeJpeg(width, height, red, date);
    auto bitmap = decodeImage(makeJpeg(width, height, red, date));
    if (!bitmap) return {};
    return encodeImage(*bitmap, format, 0.9).value_or("");
}

std::string makePng(int width, int height, uint8_t red) {
    auto bitmap = Bitmap::create(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = bitmap->pixel(x, y);
            p[0] = red;
            p[1] = 10;
            p[2] = 20;
            p[3] = 255;
        }
    return encodePng(*bitmap).value_or("");
}

void putFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

void setFileTime(const std::string& path, long seconds) {
    struct timeval times[2] = {{seconds, 0}, {seconds, 0}};
    ::utimes(path.c_str(), times);
}

void PhotoLibraryTest::SetUp() {
    IsolatedHomeTest::SetUp();
    ::setenv("XDG_CACHE_HOME", home_.file(".cache").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", home_.file(".config").c_str(), 1);
    root_ = home_.file("Pictures");
    std::filesystem::create_directories(root_);
    grantAccess(root_);
}

void PhotoLibraryTest::TearDown() {
    LibraryAuthorization::setPrompt({});
    CameraAuthorization::setPrompt({});
    LibraryScanner::setScanHookForTesting({});
    AssetFileStore::setStepHookForTesting({});
    IsolatedHomeTest::TearDown();
}

void PhotoLibraryTest::grantAccess(const std::string& folder) {
    LibraryAuthorization::reset();
    LibraryAuthorization::setPrompt([folder](auto reply) {
        reply({LibraryAccessAnswer::Choice::ChooseFolder, folder});
    });
    bool done = false;
    LibraryAuthorization::requestAuthorization([&](AuthorizationStatus) { done = true; });
    runEventsUntil([&] { return done; });
    LibraryAuthorization::setPrompt({});
}

} // namespace halvane::test
