#pragma once

#include <string>
#include <string_view>

#include "print/Print.h"

namespace halvane {

// An edit as the program keeps it in a file: the print XML itself, or the
// photo library's sidecar that wraps it (".halvane-originals/NAME.halvane.xml").
// Read whole or not at all, like the print.
struct EditFile {
    enum class Problem {
        None,
        Unreadable,  // missing, not a regular file, too large, cannot be read
        Damaged,     // malformed, truncated, or refused by the print's limits
        NotOurs,     // a sidecar of another program or format version
        NoEdit,      // well formed, but holds no print
    };
    PrintRef print;
    Problem problem = Problem::None;
    std::string error;  // why there is no print, naming the file

    // No stored edit comes near this size; the library refuses larger ones too.
    static constexpr size_t kMaxBytes = size_t(16) << 20;

    static EditFile read(const std::string& path);
    // `name` names the file in the reasons.
    static EditFile fromText(std::string_view text, const std::string& name);
    // True when the text is a sidecar rather than a bare print.
    static bool isSidecar(std::string_view text);
};

// Where the photo library keeps a modified photo's own edit: the untouched
// original and the sidecar beside it, in the album's hidden originals folder.
struct LibraryEditFiles {
    std::string original;
    std::string sidecar;
    std::string journal;  // present only while a change is unfinished

    static LibraryEditFiles forPhoto(const std::string& photoPath);
};

} // namespace halvane
