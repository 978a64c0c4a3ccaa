#pragma once

namespace halvane {

// Where a developed picture goes; the numbers are the save toolbar's tags.
enum SaveDestination : int {
    kSaveModify = 1, // replace the photo in the library, the print kept as its adjustment data
    kSaveCopy = 2,   // a new photo in the library
    kSaveShare = 3,  // handed to the share dialog
};

} // namespace halvane
