#pragma once

#include <string>
#include <vector>

#include "film/Film.h"

namespace halvane {

// The film catalogue: every film in file order, loaded once at start-up.
// Main thread only, apart from the once-only creation.
class FilmEngine {
public:
    static FilmEngine& getInstance();

    // Reads the catalogue and runs the one-time repair of the user's copy.
    // When no copy can be read the list stays empty and nothing is written.
    void loadAndInitAllFilms();

    const std::vector<FilmRef>& getAllFilms() const { return films_; }
    FilmRef getFilmWithId(int filmId) const;
    // The films of a group, one list per manufacturer in picker order; the
    // pseudo-group "Favorite" gives the favourites after an "Original" entry.
    std::vector<std::vector<FilmRef>> getAllFilmsFromPackage(const std::string& package) const;
    static std::vector<FilmRef>& addFilm(const FilmRef& film, std::vector<FilmRef>& array);

    // Writes the whole catalogue to filmer.xml in the documents folder; an
    // empty list is never written over it. False, with the reason in
    // `error`, when the file could not be written.
    bool saveXML(std::string* error = nullptr) const;
    void saveFilmAfterChangingToFavoriteOrNot() const;

    // The text of filmer.xml for the catalogue.
    std::string getXML() const;

    // Custom films come and go (CustomFilms); nothing is saved here.
    void appendFilm(const FilmRef& film) { films_.push_back(film); }
    // The film's place in the list, or -1 after taking it out.
    int removeFilmWithId(int filmId);
    void insertFilm(const FilmRef& film, int index);

    // Tests: replace the catalogue.
    void setFilmsForTesting(std::vector<FilmRef> films) { films_ = std::move(films); }

private:
    std::vector<FilmRef> films_;
};

} // namespace halvane
