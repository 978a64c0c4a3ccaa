#pragma once

#include <cstdint>
#include <string>

namespace halvane {

// One hit of the stock-image search.
struct Pixabay {
    // "id" as the service gives it (a number), as text; empty when absent.
    std::string imageId;
    std::string previewURL;
    std::string webformatURL;  // shown in the grid
    std::string largeImageURL; // downloaded when chosen
    int32_t webformatWidth = 0;
    int32_t webformatHeight = 0;

    bool operator==(const Pixabay&) const = default;
};

} // namespace halvane
