#pragma once

#include <functional>
#include <string>

#include "platform/image/Bitmap.h"
#include "platform/image/ImageCodec.h"
#include "support/TestSupport.h"

namespace halvane::test {

// Runs the Qt event loop until the condition holds or the time is up.
bool runEventsUntil(const std::function<bool()>& done, double timeoutSeconds = 5.0);
void runEventsFor(double seconds);

// A JPEG of the given size, one colour, with an EXIF date ("YYYY:MM:DD
// HH:MM:SS", empty for none) and orientation.
std::string makeJpeg(int width, int height, uint8_t red, const std::string& date = {}, int orientation = 1);
std::string makePng(int width, int height, uint8_t red);
// The same picture as makeJpeg in any format we write, the date in its EXIF
// (PNG keeps it in an eXIf chunk).
std::string makePicture(ImageFormat format, int width, int height, uint8_t red, const std::string& date = {});

// Writes a file, making its folders.
void putFile(const std::string& path, const std::string& bytes);
// Sets a file's modification time (seconds since 1970).
void setFileTime(const std::string& path, long seconds);

// A home, caches and a library root in a temporary folder, with access to
// the library granted.
class PhotoLibraryTest : public IsolatedHomeTest {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string root() const { return root_; }
    std::string at(const std::string& relative) const { return root_ + "/" + relative; }
    void grantAccess(const std::string& folder);

    std::string root_;
};

} // namespace halvane::test
