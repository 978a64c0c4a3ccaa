#pragma once

#include <string>
#include <vector>

#include "film/Film.h"
#include "platform/image/Bitmap.h"

namespace halvane {

class FilmEngine;

// The photographer's own looks, listed as films of the maker "Custom" in the
// colour or the black and white group, with favourite, ISO and grain like
// any film. Each look is a 64-level lookup picture "lut_<id>" in the
// documents folder (where the picture look-up finds named pictures the
// program keeps), and each film a line of the user's catalogue.
//
// A small list beside them, customfilms.xml, remembers every custom film
// and the next free id: ids are never given twice, so an edit saved with a
// removed film opens with its own look and never with another one, and a
// catalogue that had to be replaced by the shipped copy gets its custom
// films back at the next start.
//
// Main thread only, like the catalogue.
class CustomFilms {
public:
    static constexpr const char* kManufacturer = "Custom";
    static constexpr int kFirstId = 10000;
    static constexpr int kDefaultIso = 400;
    static constexpr std::size_t kMaxNameLength = 40;

    struct Request {
        std::string name;
        std::string package = "Color"; // "Color" or "Bw"
        int iso = kDefaultIso;
    };

    static bool isCustom(const Film& film);
    static bool isCustom(const FilmRef& film) { return film && isCustom(*film); }
    // The ISOs a film can be given: those the film controls offer, each with
    // its grain texture.
    static const std::vector<int>& offeredIsos();

    // Why the request cannot be listed (an empty or taken name, another
    // group, an ISO without grain), or empty text when it can.
    static std::string checkRequest(const Request& request);

    // Stores the 64-level picture and lists the film in the catalogue. On any
    // refusal or failure nothing is stored and `error` says why.
    static FilmRef addCustomFilm(const BitmapRef& lookupPicture, const Request& request, std::string* error);
    // Reads a .cube or Hald CLUT file and adds it as above.
    static FilmRef importLookFromFile(const std::string& path, const Request& request, std::string* error);

    // Takes a custom film out of the catalogue and the pickers; built-in films
    // cannot be removed. Its lookup picture is kept, so edits saved with the
    // film still open and develop with its look.
    static bool removeCustomFilm(int filmId, std::string* error);
    // A custom film by id or by name (any letter case).
    static FilmRef findCustomFilm(const std::string& idOrName, std::string* error);

    // At load: custom films the catalogue lost come back from the list, and
    // custom films whose look is gone are dropped.
    static void reconcile(std::vector<FilmRef>& films);

    // Saves the catalogue under the lock that every change to it takes, after
    // bringing in the custom films other runs added or removed meanwhile.
    static bool saveCatalogue(FilmEngine& engine, std::string* error = nullptr);
    // Takes in the custom films other runs (the command line) added or
    // removed since, and tells the pickers when there were any; true then.
    static bool refreshFromDisk();

    static std::string lookupPicturePath(int filmId);
    static std::string listPath();
};

} // namespace halvane
