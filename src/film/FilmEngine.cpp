#include "film/FilmEngine.h"

#include <array>
#include <map>

#include "film/FilmParser.h"
#include "foundation/Settings.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/Paths.h"

namespace halvane {

FilmEngine& FilmEngine::getInstance() {
    static FilmEngine engine;
    return engine;
}

void FilmEngine::loadAndInitAllFilms() {
    films_ = FilmParser::parseFilms()->getFilms();
    // Neither copy could be read: writing now would replace the user's
    // catalogue with an empty one for good, so leave the file and the flag.
    if (films_.empty()) {
        Log::message("No film catalogue could be read; the films are left as they are on disk");
        return;
    }

    // Early catalogues carried a wrong ISO for film 100 and a wrong name for
    // film 62; mend the user's copy once.
    Settings& settings = Settings::getInstance();
    if (!settings.getIfFixedWrongInFilmerXmlFileNumberOne()) {
        for (const auto& film : films_) {
            if (film->getFilmId() == 100) film->setIso(160);
            if (film->getFilmId() == 62) film->setFilmName("664 negative");
        }
        saveXML();
        settings.setIfFixedWrongInFilmerXmlFileNumberOne();
    }
}

FilmRef FilmEngine::getFilmWithId(int filmId) const {
    for (const auto& film : films_)
        if (film->getFilmId() == filmId) return film;
    return nullptr;
}

std::vector<FilmRef>& FilmEngine::addFilm(const FilmRef& film, std::vector<FilmRef>& array) {
    array.push_back(film);
    return array;
}

std::vector<std::vector<FilmRef>> FilmEngine::getAllFilmsFromPackage(const std::string& package) const {
    static const std::array<const char*, 15> known = {"Original", "Kodak",   "Fuji",     "Agfa",     "Ilford",
                                                      "Gaf",      "Jessops", "Konica",   "Polaroid", "Kodalith",
                                                      "Rollei",   "Fomapan", "Kentmere", "Efiniti",  "Maco"};
    static const std::array<const char*, 15> shown = {"Original", "Kodak",    "Ilford",   "Polaroid", "Fuji",
                                                      "Agfa",     "Gaf",      "Jessops",  "Konica",   "Kodalith",
                                                      "Rollei",   "Fomapan",  "Kentmere", "Efiniti",  "Maco"};
    std::map<std::string, std::vector<FilmRef>> byMaker;
    for (const char* maker : known) byMaker[maker];
    std::vector<FilmRef> favorites;

    for (const auto& film : films_) {
        if (film->getPackage() != package) continue;
        auto it = byMaker.find(film->getManufacturer());
        if (it != byMaker.end()) addFilm(film, it->second);
    }
    if (package == "Favorite") {
        auto original = std::make_shared<Film>();
        original->setPackage("Favorite");
        original->setManufacturer("Original");
        original->setFilmId(0);
        original->setFilmName("Original");
        original->setIso(0);
        addFilm(original, favorites);
        for (const auto& film : films_)
            if (film->getFavorite()) addFilm(film, favorites);
    }

    std::vector<std::vector<FilmRef>> result;
    for (const char* maker : shown)
        if (!byMaker[maker].empty()) result.push_back(byMaker[maker]);
    if (!favorites.empty()) result.push_back(favorites);
    return result;
}

std::string FilmEngine::getXML() const {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<films>";
    for (const auto& film : films_) text += film->getXML();
    text += "\n</films>";
    return text;
}

void FilmEngine::saveXML() const {
    if (films_.empty()) {
        Log::message("Whoops, couldn't save: the film catalogue is empty");
        return;
    }
    std::string error;
    if (!writeFileAtomically(Paths::documentsFolder() + "/filmer.xml", getXML(), &error))
        Log::format("Whoops, couldn't save: %s", error.c_str());
}

void FilmEngine::saveFilmAfterChangingToFavoriteOrNot() const { saveXML(); }

} // namespace halvane
