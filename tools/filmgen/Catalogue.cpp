#include "filmgen/Catalogue.h"

#include <algorithm>
#include <cstdlib>

#include "platform/AtomicFile.h"
#include "platform/XmlReader.h"

namespace halvane::filmgen {

bool parseCatalogue(const std::string& text, std::vector<CatalogueFilm>& out, std::string* error) {
    out.clear();
    XmlHandlers handlers;
    handlers.startElement = [&](const std::string& name, const XmlAttributes& attributes) {
        if (name != "film") return;
        CatalogueFilm film;
        auto text = [&](const char* key) {
            auto it = attributes.find(key);
            return it == attributes.end() ? std::string() : it->second;
        };
        film.package = text("package");
        film.manufacturer = text("manufacturer");
        film.filmId = std::atoi(text("filmid").c_str());
        film.filmName = text("filmname");
        film.iso = std::atoi(text("iso").c_str());
        out.push_back(film);
    };
    return parseXml(text, handlers, error);
}

bool readCatalogue(const std::string& path, std::vector<CatalogueFilm>& out, std::string* error) {
    auto text = readWholeFile(path);
    if (!text) {
        if (error) *error = "cannot read " + path;
        return false;
    }
    return parseCatalogue(*text, out, error);
}

std::vector<int> grainIsos(const std::vector<CatalogueFilm>& films, const std::vector<int>& isoSteps) {
    std::vector<int> isos = isoSteps;
    for (const CatalogueFilm& f : films)
        if (f.iso > 0) isos.push_back(f.iso);
    std::sort(isos.begin(), isos.end());
    isos.erase(std::unique(isos.begin(), isos.end()), isos.end());
    return isos;
}

} // namespace halvane::filmgen
