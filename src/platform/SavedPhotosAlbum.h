#pragma once

#include <functional>
#include <string>

namespace halvane {

// Where finished pictures go when saved as new photographs: the program
// installs the photo library's album at start-up. Until then nothing can be
// saved, and callers are told so.
class SavedPhotosAlbum {
public:
    // Runs once, on the main queue, with the outcome.
    using Completion = std::function<void(bool saved, const std::string& error)>;
    // Adds encoded JPEG or PNG bytes as a new photograph.
    using Writer = std::function<void(std::string bytes, Completion completion)>;

    static void setWriter(Writer writer);
    static bool hasWriter();
    static void addImageData(std::string bytes, Completion completion);
};

} // namespace halvane
