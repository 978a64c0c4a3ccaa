#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "film/Film.h"

namespace halvane {

// Reads filmer.xml: each `film` element becomes a record, appended when the
// element ends. Records read before a fault stay in the list.
class FilmParser {
public:
    // The user's catalogue in the documents folder when it can be read and
    // holds at least one film, else the copy shipped with the program.
    static std::unique_ptr<FilmParser> parseFilms();

    // Parses the text; false (with the fault logged) when it is malformed.
    bool parse(std::string_view text);
    const std::vector<FilmRef>& getFilms() const { return films_; }

    // The bool rule of the catalogue: absent, "no", "NO" and empty are NO.
    static bool convertNSStringToBool(const std::string* text);

private:
    FilmRef currentObject_;
    std::vector<FilmRef> films_;
};

} // namespace halvane
