// The shipped film catalogue: its exact line format and its content, and its
// agreement with the film data the lookups are made from.
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "filmgen/Catalogue.h"
#include "filmgen/FilmData.h"
#include "platform/AtomicFile.h"

using namespace halvane;
using namespace halvane::filmgen;

namespace {

const std::vector<std::string> kGroups = {"Color", "Slide", "Instant", "Bw", "Infrared"};
const std::vector<std::string> kManufacturers = {"Kodak",    "Fuji",     "Agfa",    "Ilford", "Polaroid",
                                                 "Rollei",   "Fomapan",  "Kentmere", "Konica", "Gaf",
                                                 "Jessops", "Efiniti", "Maco",    "Kodalith"};

std::string catalogueText() {
    auto text = readWholeFile(HALVANE_FILM_CATALOGUE_FILE);
    EXPECT_TRUE(text) << HALVANE_FILM_CATALOGUE_FILE;
    return text.value_or("");
}

std::vector<CatalogueFilm> catalogue() {
    std::vector<CatalogueFilm> films;
    std::string error;
    EXPECT_TRUE(parseCatalogue(catalogueText(), films, &error)) << error;
    return films;
}

FilmData filmData() {
    FilmData data;
    std::string error;
    EXPECT_TRUE(readFilmData(HALVANE_FILM_DATA_FILE, data, &error)) << error;
    return data;
}

bool isOriginal(const CatalogueFilm& f) { return f.manufacturer == "Original"; }

} // namespace

TEST(FilmCatalogue, FileHasTheExactLineFormat) {
    const std::string text = catalogueText();
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.back(), '\n') << "no line break after </films>";
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line, '\n');) lines.push_back(line);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines.front(), R"(<?xml version="1.0" encoding="UTF-8"?>)");
    EXPECT_EQ(lines[1], "<films>");
    EXPECT_EQ(lines.back(), "</films>");
    const std::regex film(
        "\t\t<film package=\"(Color|Slide|Instant|Bw|Infrared)\" manufacturer=\"[A-Za-z]+\" filmid=\"(0|[1-9][0-9]*)\" "
        "filmname=\"[^\"<>&]+\" iso=\"(0|[1-9][0-9]*)\" changediso=\"0\" favorite=\"NO\" />");
    for (size_t i = 2; i + 1 < lines.size(); ++i)
        EXPECT_TRUE(std::regex_match(lines[i], film)) << "line " << i + 1 << ": " << lines[i];
    EXPECT_EQ(catalogue().size(), lines.size() - 3) << "every film line is read as one film";
}

TEST(FilmCatalogue, GroupsIdsAndManufacturers) {
    const auto films = catalogue();
    std::set<int> ids;
    std::set<std::string> makers;
    std::map<std::string, std::vector<CatalogueFilm>> groups;
    int realFilms = 0;
    for (const CatalogueFilm& f : films) {
        groups[f.package].push_back(f);
        if (isOriginal(f)) {
            EXPECT_EQ(f.filmId, 0);
            EXPECT_EQ(f.filmName, "Original");
            EXPECT_EQ(f.iso, 0) << f.package << ": the photograph without a film has no grain";
            continue;
        }
        ++realFilms;
        EXPECT_NE(f.filmId, 0) << f.filmName;
        EXPECT_TRUE(ids.insert(f.filmId).second) << "id " << f.filmId << " used twice";
        EXPECT_NE(std::find(kManufacturers.begin(), kManufacturers.end(), f.manufacturer), kManufacturers.end())
            << f.manufacturer;
        makers.insert(f.manufacturer);
        EXPECT_GT(f.iso, 0);
    }
    EXPECT_GE(realFilms, 50);
    EXPECT_EQ(makers.size(), kManufacturers.size());
    EXPECT_EQ(groups.size(), kGroups.size());
    for (const std::string& group : kGroups) {
        ASSERT_FALSE(groups[group].empty()) << group;
        EXPECT_TRUE(isOriginal(groups[group].front())) << group << " starts with its Original";
        EXPECT_EQ(std::count_if(groups[group].begin(), groups[group].end(), isOriginal), 1) << group;
        EXPECT_GE(groups[group].size(), 5u) << group;
    }
}

TEST(FilmCatalogue, RepairedFilmsCarryTheirRightValues) {
    // The first start rewrites film 100 to ISO 160 and film 62 to "664 negative";
    // the shipped values already agree.
    std::map<int, CatalogueFilm> byId;
    for (const CatalogueFilm& f : catalogue()) byId[f.filmId] = f;
    ASSERT_TRUE(byId.count(100));
    EXPECT_EQ(byId[100].iso, 160);
    ASSERT_TRUE(byId.count(62));
    EXPECT_EQ(byId[62].filmName, "664 negative");
    EXPECT_EQ(byId[62].manufacturer, "Polaroid");
    EXPECT_EQ(byId[62].package, "Instant");
}

TEST(FilmCatalogue, EveryFilmHasALookAndEveryLookAFilm) {
    const FilmData data = filmData();
    const auto films = catalogue();
    std::set<int> catalogueIds;
    for (const CatalogueFilm& f : films) {
        catalogueIds.insert(f.filmId);
        const FilmLook* look = data.find(f.filmId);
        ASSERT_NE(look, nullptr) << f.manufacturer << " " << f.filmName;
        const std::string name = isOriginal(f) ? "Original" : f.manufacturer + " " + f.filmName;
        EXPECT_EQ(look->name, name) << "film " << f.filmId;
        const bool mono = look->kind == FilmKind::BlackAndWhite || look->kind == FilmKind::BlackAndWhiteInfrared;
        const bool infrared = look->kind == FilmKind::ColorInfrared || look->kind == FilmKind::BlackAndWhiteInfrared;
        if (isOriginal(f)) EXPECT_EQ(look->kind, FilmKind::Identity);
        else if (f.package == "Infrared") EXPECT_TRUE(infrared) << name;
        else if (f.package == "Bw") EXPECT_TRUE(mono && !infrared) << name;
        else EXPECT_FALSE(infrared) << name;
    }
    for (const FilmLook& look : data.films) EXPECT_TRUE(catalogueIds.count(look.id)) << look.name;
}

TEST(FilmCatalogue, GrainIsosCoverNominalValuesAndControlSteps) {
    const std::vector<int> steps = {10, 25, 32, 40, 50, 64, 80, 100, 125, 160, 200, 320, 400, 500, 640, 800, 1000, 1250, 1600, 3200};
    EXPECT_EQ(filmData().grain.isoSteps, steps);
    std::vector<CatalogueFilm> films(2);
    films[0].iso = 3000;
    films[1].iso = 100;
    const std::vector<int> isos = grainIsos(films, {400, 100, 10});
    EXPECT_EQ(isos, (std::vector<int>{10, 100, 400, 3000}));
}
