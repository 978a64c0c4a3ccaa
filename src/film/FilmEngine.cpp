#include "film/FilmEngine.h"

#include <algorithm>
#include <array>
#include <map>

#include "film/CustomFilms.h"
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
    CustomFilms::reconcile(films_);

    // Early catalogues carried a wrong ISO for film 100 and a wrong name for
    // film 62; mend the user's copy once.
    Settings& settings = Settings::getInstance();
    if (!settings.getIfFixedWrongInFilmerXmlFileNumberOne()) {
        for (const auto& film : films_) {
            if (film->getFilmId() == 100) film->setIso(160);
            if (film->getFilmId() == 62) film->setFilmName("664 negative");
        }
        // Other runs may be changing the catalogue at this moment.
        CustomFilms::saveCatalogue(*this);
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
    // The photographer's own looks ("Custom") come right after "Original",
    // where they are found without scrolling through the makers.
    static const std::array<const char*, 16> known = {"Original", "Kodak",   "Fuji",     "Agfa",     "Ilford",
                                                      "Gaf",      "Jessops", "Konica",   "Polaroid", "Kodalith",
                                                      "Rollei",   "Fomapan", "Kentmere", "Efiniti",  "Maco",
                                                      CustomFilms::kManufacturer};
    static const std::array<const char*, 16> shown = {"Original", CustomFilms::kManufacturer,
                                                      "Kodak",    "Ilford",   "Polaroid", "Fuji",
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

bool FilmEngine::saveXML(std::string* error) const {
    if (films_.empty()) {
        Log::message("Whoops, couldn't save: the film catalogue is empty");
        if (error) *error = "the film catalogue is empty";
        return false;
    }
    std::string reason;
    if (!writeFileAtomically(Paths::documentsFolder() + "/filmer.xml", getXML(), &reason)) {
        Log::format("Whoops, couldn't save: %s", reason.c_str());
        if (error) *error = reason;
        return false;
    }
    return true;
}

int FilmEngine::removeFilmWithId(int filmId) {
    for (size_t i = 0; i < films_.size(); ++i)
        if (films_[i]->getFilmId() == filmId) {
            films_.erase(films_.begin() + long(i));
            return int(i);
        }
    return -1;
}

void FilmEngine::insertFilm(const FilmRef& film, int index) {
    const size_t at = index < 0 ? films_.size() : std::min(size_t(index), films_.size());
    films_.insert(films_.begin() + long(at), film);
}

void FilmEngine::saveFilmAfterChangingToFavoriteOrNot() const { saveXML(); }

} // namespace halvane
