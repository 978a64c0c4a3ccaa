/*
 * Runs the custom-film commands. importLook passes the name, group and ISO from the options to
 * CustomFilms along with the lookup file, then prints the new film's tab-separated catalogue line
 * to out. removeLook looks the film up and removes it by the id found. Errors go to err prefixed
 * with the tool's name: a failed import or removal exits 1, and a film that cannot be found exits
 * 2.
 */
#include "app/develop/DevelopLooks.h"

#include "film/CustomFilms.h"

namespace halvane {

int importLook(const DevelopOptions& o, std::ostream& out, std::ostream& err) {
    CustomFilms::Request request;
    request.name = o.importName;
    request.package = o.importGroup;
    request.iso = o.importIso;
    std::string error;
    FilmRef film = CustomFilms::importLookFromFile(o.importLutFile, request, &error);
    if (!film) {
        err << "halvane-develop: cannot import " << o.importLutFile << ": " << error << "\n";
        return 1;
    }
    out << film->getFilmId() << '\t' << film->getPackage() << '\t' << film->getManufacturer() << '\t'
        << film->getFilmName() << '\t' << film->getIso() << '\n';
    return 0;
}

int removeLook(const DevelopOptions& o, std::ostream&, std::ostream& err) {
    std::string error;
    FilmRef film = CustomFilms::findCustomFilm(o.removeFilm, &error);
    if (!film) {
        err << "halvane-develop: " << error << "\n";
        return 2;
    }
    if (!CustomFilms::removeCustomFilm(film->getFilmId(), &error)) {
        err << "halvane-develop: " << error << "\n";
        return 1;
    }
    return 0;
}

} // namespace halvane
