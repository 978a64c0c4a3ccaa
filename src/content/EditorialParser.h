#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/Editorial.h"

namespace halvane {

// Reads an editorials file: each <editorial> element starts an article whose
// attributes fill its fields, each <editorialobjects> inside it adds a body
// object with all its attributes, and the end of <editorial> completes it.
// A malformed file is logged; the articles completed before the fault stay.
class EditorialParser {
public:
    // The program's shipped "editorials.xml"; nothing when it is missing.
    static EditorialParser parseInitialAppEditorials();
    // "editorials.xml" in the documents folder; nothing when it is missing.
    static EditorialParser parseSavedEditorialsFromDisk();
    // Text read from anywhere; a failure is logged as `failureMessage`
    // followed by the parser's error description.
    static EditorialParser parseText(std::string_view text, const std::string& failureMessage);

    const std::vector<EditorialRef>& getAllParsedEditorials() const { return allEditorials_; }
    // False for an absent or empty text, "no" and "NO"; true for anything else.
    static bool convertNSStringToBool(const std::optional<std::string>& text);
    // Integer reading as the file's numbers are read: leading blanks, a sign,
    // the digits up to the first other character, clamped to int; 0 for none.
    static int intValue(const std::string& text);

    // Files larger than this are not read.
    static constexpr size_t kMaxFileBytes = 32 * 1024 * 1024;

private:
    static EditorialParser parseFile(const std::string& path, const std::string& failureMessage);

    EditorialRef currentEditorial_;
    std::vector<EditorialRef> allEditorials_;
};

} // namespace halvane
