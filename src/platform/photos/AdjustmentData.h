#pragma once

#include <string>

namespace halvane {

// What the photo library keeps with an edited photo so that the program that
// made the edit can take it up again: whose format it is, its version, and the
// program's own bytes, which the library never reads.
struct AdjustmentData {
    std::string formatIdentifier;
    std::string formatVersion;
    std::string data;
};

} // namespace halvane
