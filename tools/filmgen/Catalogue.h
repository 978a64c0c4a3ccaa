#pragma once

#include <string>
#include <vector>

namespace halvane::filmgen {

// One `film` element of the shipped catalogue, as the generator needs it.
struct CatalogueFilm {
    std::string package;
    std::string manufacturer;
    int filmId = 0;
    std::string filmName;
    int iso = 0;
};

// Reads the catalogue's film elements in file order; false with the parser's
// reason for malformed XML.
bool readCatalogue(const std::string& path, std::vector<CatalogueFilm>& out, std::string* error);
bool parseCatalogue(const std::string& text, std::vector<CatalogueFilm>& out, std::string* error);

// Every ISO a film can have: the catalogue's nominal values and the steps the
// film controls offer, sorted, without repeats.
std::vector<int> grainIsos(const std::vector<CatalogueFilm>& films, const std::vector<int>& isoSteps);

} // namespace halvane::filmgen
