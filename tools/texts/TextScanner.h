#pragma once

#include <string>
#include <vector>

namespace halvane::texts {

// Where a display text is written in the sources.
struct TextLocation {
    std::string file;  // as given to scanSource, e.g. "src/film/Film.cpp"
    int line = 0;
};

// One display text (the English key of the localisation table) and every place
// it is written.
struct DisplayText {
    std::string text;
    std::vector<TextLocation> locations;
};

// One source file to scan: its name (used in locations) and its contents.
struct SourceFile {
    std::string name;
    std::string contents;
};

// Finds the display texts of the program in its sources. A text is:
//  - a string literal in the argument of localized(...), or of a function of
//    the same file that hands its only parameter to localized();
//  - a string literal on a line marked with a "// localisable" comment;
//  - a string literal given to a struct field marked "// localisable" in an
//    aggregate initialiser of that struct (tables of kinds and choices).
// Adjacent literals are joined and escapes decoded; texts without a letter
// ("1:1", "# %d") need no translation and are left out. The result is sorted
// by first location, each text once.
std::vector<DisplayText> scanSources(const std::vector<SourceFile>& files);

// Every *.cpp and *.h below `root`, named relative to `base` (e.g. root
// "/repo/src", base "/repo" gives "src/film/Film.cpp"), in path order.
std::vector<SourceFile> readSourceTree(const std::string& root, const std::string& base);

// The printf and Qt argument markers of a text (%d, %.0f, %%, %@, %1, ...),
// sorted, so a translation can be checked to keep them all.
std::vector<std::string> formatMarkers(const std::string& text);

} // namespace halvane::texts
