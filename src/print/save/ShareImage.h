#pragma once

#include <functional>
#include <string>

#include "platform/image/Bitmap.h"

namespace halvane {

// A developed picture ready for the share dialog: the picture as the saved
// file decodes, and that file, so the dialog can hand it on.
struct SharedImage {
    BitmapRef picture;
    std::string path;
};

// The share destination: encodes the picture as the settings ask (JPEG at the
// chosen quality, or PNG) into a file of the program's share folder, and posts
// "shareSavedImage" with a SharedImage on the main queue. Share files older
// than a day are cleared each time.
class ShareImage {
public:
    // Encoding runs on the background queue; `done`, if given, runs on the main
    // queue after the post, with an error text when nothing could be shared.
    static void shareImage(const BitmapRef& picture, std::function<void(const std::string& error)> done = {});
    // Where the share files are kept.
    static std::string shareFolder();
};

} // namespace halvane
