/*
 * Keeps the user-made films. Each one is a lookup picture named by its id, and all of them are
 * listed in customfilms.xml in the documents folder, next to the catalogue filmer.xml that
 * FilmEngine saves. Every change first takes an exclusive flock on customfilms.lock, reads the
 * list and merges what is on disk into FilmEngine's catalogue in memory, so runs take turns and
 * build on each other's work. Adding checks the request, encodes the picture and picks a new id.
 * It then writes the picture, the list and the catalogue in that order, undoing the earlier writes
 * when a later one fails. Ids are never given out twice: nextId only grows, and a removed film's
 * picture stays on disk.
 */
#include "film/CustomFilms.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>

#include "film/FilmEngine.h"
#include "film/FilmParser.h"
#include "film/LutImport.h"
#include "platform/AtomicFile.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "foundation/NotificationNames.h"
#include "platform/NotificationCenter.h"
#include "platform/NumberText.h"
#include "platform/Paths.h"
#include "platform/XmlReader.h"
#include "platform/image/PngCodec.h"

namespace halvane {

namespace {

// A null error means the caller does not want the text.
void setError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

// The localised pattern with "%1" replaced.
std::string filled(const char* english, const std::string& value) {
    std::string text = localized(english);
    // Only the first "%1" is replaced; a pattern without one comes back unchanged.
    if (size_t at = text.find("%1"); at != std::string::npos) text.replace(at, 2, value);
    return text;
}

std::string lower(std::string s) {
    // Each byte goes through unsigned char, as std::tolower requires for bytes above 0x7F.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

std::string trimmed(const std::string& s) {
    const size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    // For "  Ab \n", first is 2 and last is 3, so substr(2, 2) gives "Ab". Text that is all
    // whitespace gives "".
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// Code points of valid UTF-8 text, or -1 when it is not valid or holds
// control characters.
long printableLength(const std::string& s) {
    long count = 0;
    // count goes up by one for each whole sequence read, in the loop's increment step.
    for (size_t i = 0; i < s.size(); ++count) {
        const unsigned char c = (unsigned char)s[i];
        size_t length = 0;
        // Control bytes, continuation bytes (0x80–0xBF), 0xC0, 0xC1 and 0xF5 and above all get
        // length 0, and so the result is -1.
        if (c < 0x80) length = (c < 0x20 || c == 0x7F) ? 0 : 1;
        else if (c >= 0xC2 && c <= 0xDF) length = 2;
        else if ((c & 0xF0) == 0xE0) length = 3;
        else if (c >= 0xF0 && c <= 0xF4) length = 4;
        // A sequence cut off by the end of the text also gives -1. For example, C3 A9 is one code
        // point of length 2, but a lone C3 fails here.
        if (length == 0 || i + length > s.size()) return -1;
        for (size_t k = 1; k < length; ++k)
            if (((unsigned char)s[i + k] & 0xC0) != 0x80) return -1;
        i += length;
    }
    return count;
}

// customfilms.xml: the next id to give and the custom films as they were
// listed (favourite and chosen ISO live in the catalogue).
struct FilmList {
    int nextId = CustomFilms::kFirstId;
    std::vector<FilmRef> films;
};

FilmList readList() {
    FilmList list;
    std::optional<std::string> text = readWholeFile(CustomFilms::listPath());
    // A missing or unreadable file gives an empty list starting at kFirstId.
    if (!text) return list;
    XmlHandlers handlers;
    handlers.startElement = [&](const std::string& name, const XmlAttributes& attributes) {
        if (name != "customfilms") return;
        // Only the root's nextid is read, and max keeps a smaller value on disk from pulling ids
        // below kFirstId.
        if (auto it = attributes.find("nextid"); it != attributes.end())
            list.nextId = std::max(list.nextId, leadingInt(it->second));
    };
    parseXml(*text, handlers);
    FilmParser parser;
    // The text is parsed twice: once by the plain XML reader for nextid, and once by FilmParser
    // for the films. Any films that are not custom are dropped.
    parser.parse(*text);
    for (const FilmRef& film : parser.getFilms())
        if (CustomFilms::isCustom(film)) list.films.push_back(film);
    return list;
}

bool writeList(const FilmList& list, std::string* error) {
    // The whole file is rewritten from the list each time, with each film serialised by its own
    // getXML.
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<customfilms nextid=\"" +
                       std::to_string(list.nextId) + "\">";
    for (const FilmRef& film : list.films) text += film->getXML();
    text += "\n</customfilms>";
    return writeFileAtomically(CustomFilms::listPath(), text, error);
}

// Changes to the user's catalogue by several runs at once (the program and
// any number of command lines) take turns under this lock, each starting from
// what the others wrote.
class CatalogueLock {
public:
    CatalogueLock() {
        const std::string path = Paths::documentsFolder() + "/customfilms.lock";
        // The folder is created first so that open can create the lock file in it.
        makeDirectories(Paths::documentsFolder());
        // O_NOFOLLOW refuses a symbolic link at this path, O_CLOEXEC keeps the descriptor out of
        // child processes, and 0600 limits the file to its owner.
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        // When the file cannot be opened, the failure is only logged and the caller goes on
        // without the lock.
        if (fd_ < 0) {
            Log::message("Cannot open the catalogue lock " + path);
            return;
        }
        // The wait is retried when a signal interrupts it; any other error ends the wait.
        while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~CatalogueLock() {
        // Closing the descriptor releases the flock.
        if (fd_ >= 0) ::close(fd_);
    }
    CatalogueLock(const CatalogueLock&) = delete;
    CatalogueLock& operator=(const CatalogueLock&) = delete;

private:
    int fd_ = -1;
};

// Brings the catalogue in memory up to what is on disk: custom films another
// run added come in, custom films another run removed go. Then a save writes
// everyone's changes, not just this run's.
void mergeCustomFilmsFromDisk(FilmEngine& engine, const FilmList& list) {
    // The films known on disk are those in the list plus the custom films in filmer.xml. A film
    // listed in both places only makes listed match twice.
    std::vector<FilmRef> onDisk = list.films;
    std::optional<std::string> text = readWholeFile(Paths::documentsFolder() + "/filmer.xml");
    if (text) {
        FilmParser parser;
        parser.parse(*text);
        for (const FilmRef& film : parser.getFilms())
            if (CustomFilms::isCustom(film)) onDisk.push_back(film);
    }
    auto listed = [&](int id) {
        return std::any_of(onDisk.begin(), onDisk.end(), [id](const FilmRef& f) { return f->getFilmId() == id; });
    };
    std::vector<int> gone;
    // Without a catalogue on disk nothing tells of a removal.
    for (const FilmRef& film : text ? engine.getAllFilms() : std::vector<FilmRef>{})
        if (CustomFilms::isCustom(film) && !listed(film->getFilmId())) gone.push_back(film->getFilmId());
    for (int id : gone) engine.removeFilmWithId(id);
    for (const FilmRef& film : onDisk)
        if (!engine.getFilmWithId(film->getFilmId()) && fileExists(CustomFilms::lookupPicturePath(film->getFilmId())))
            engine.appendFilm(film);
}

void removeFile(const std::string& path) {
    std::error_code ec;
    // The error_code overload reports failures instead of throwing; a file that is already gone is
    // not an error.
    std::filesystem::remove(path, ec);
    if (ec) Log::message("Cannot delete " + path + ": " + ec.message());
}

} // namespace

bool CustomFilms::isCustom(const Film& film) {
    // Both conditions must hold: the program's own films never use the custom manufacturer with an
    // id of kFirstId or more.
    return film.getManufacturer() == kManufacturer && film.getFilmId() >= kFirstId;
}

const std::vector<int>& CustomFilms::offeredIsos() {
    // The list is built once, on the first call.
    static const std::vector<int> isos(Film::kIsoSteps.begin(), Film::kIsoSteps.end());
    return isos;
}

std::string CustomFilms::lookupPicturePath(int filmId) {
    // Found by name like every lookup: the picture look-up falls back to the
    // documents folder for the bare name.
    return Paths::documentsFolder() + "/lut_" + std::to_string(filmId);
}

std::string CustomFilms::listPath() { return Paths::documentsFolder() + "/customfilms.xml"; }

std::string CustomFilms::checkRequest(const Request& request) {
    // The name is checked trimmed, and the trimmed form is what addCustomFilm stores.
    const std::string name = trimmed(request.name);
    if (name.empty()) return localized("The look needs a name.");
    const long length = printableLength(name);
    if (length < 0) return localized("The name holds characters that cannot be shown.");
    if (size_t(length) > kMaxNameLength)
        return filled("The name is longer than %1 characters.", std::to_string(kMaxNameLength));
    // findCustomFilm reads an argument made only of digits as an id, so such a name could never be
    // found by name.
    if (std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isdigit(c) || c == ' '; }))
        return localized("A name of digits alone would read as a film number.");
    const std::string wanted = lower(name);
    for (const FilmRef& film : FilmEngine::getInstance().getAllFilms())
        if (lower(film->getFilmName()) == wanted || lower(film->getManufacturer() + " " + film->getFilmName()) == wanted)
            return filled("A film named \"%1\" already exists.", name);
    // Only these two package spellings, with this exact case, are accepted.
    if (request.package != "Color" && request.package != "Bw")
        return localized("A look goes into the colour or the black and white films.");
    const auto& isos = offeredIsos();
    if (std::find(isos.begin(), isos.end(), request.iso) == isos.end()) {
        std::string steps;
        for (int iso : isos) steps += (steps.empty() ? "" : ", ") + std::to_string(iso);
        return filled("The ISO must be one of %1.", steps);
    }
    // An empty string means the request is accepted.
    return "";
}

FilmRef CustomFilms::addCustomFilm(const BitmapRef& lookupPicture, const Request& request, std::string* error) {
    if (std::string refusal = checkRequest(request); !refusal.empty()) {
        setError(error, refusal);
        return nullptr;
    }
    // The picture must be kLevels × 8 pixels on each side; with 64 levels that is 512 by 512.
    constexpr int side = LutImport::kLevels * 8;
    if (!lookupPicture || lookupPicture->width() != side || lookupPicture->height() != side) {
        setError(error, localized("The lookup picture is not a 64-level lookup."));
        return nullptr;
    }
    std::optional<std::string> png = encodePng(*lookupPicture);
    if (!png) {
        setError(error, localized("The lookup picture could not be encoded."));
        return nullptr;
    }

    FilmEngine& engine = FilmEngine::getInstance();
    // Read afresh under the lock: another run may have added films since.
    CatalogueLock lock;
    FilmList list = readList();
    mergeCustomFilmsFromDisk(engine, list);
    if (std::string refusal = checkRequest(request); !refusal.empty()) {
        setError(error, refusal);
        return nullptr;
    }
    // The new id is past nextId, past every film in the catalogue and in the list, and past any
    // picture file left over. With nextId 1005 and a largest catalogue id of 1007 the result is
    // 1008, or 1009 if lut_1008 exists.
    int id = std::max(list.nextId, kFirstId);
    for (const FilmRef& film : engine.getAllFilms()) id = std::max(id, film->getFilmId() + 1);
    for (const FilmRef& film : list.films) id = std::max(id, film->getFilmId() + 1);
    while (fileExists(lookupPicturePath(id))) ++id;

    auto film = std::make_shared<Film>();
    film->setFilmId(id);
    film->setPackage(request.package);
    film->setManufacturer(kManufacturer);
    film->setFilmName(trimmed(request.name));
    film->setIso(request.iso);

    std::string reason;
    const std::string picturePath = lookupPicturePath(id);
    // The picture is written first; if that fails, nothing has changed.
    if (!writeFileAtomically(picturePath, *png, &reason)) {
        setError(error, filled("The look could not be stored: %1", reason));
        return nullptr;
    }
    // nextId moves past the new id even if a later removal frees it, so the id is never reused.
    list.nextId = id + 1;
    list.films.push_back(film);
    if (!writeList(list, &reason)) {
        // When the list cannot be written, only the picture has to be removed; the catalogue is
        // still untouched.
        removeFile(picturePath);
        setError(error, filled("The look could not be stored: %1", reason));
        return nullptr;
    }
    engine.appendFilm(film);
    if (!engine.saveXML(&reason)) {
        // When the catalogue save fails, all three writes are undone. An error from rewriting the
        // list is ignored, since the save error is the one reported.
        engine.removeFilmWithId(id);
        list.films.pop_back();
        std::string ignored;
        writeList(list, &ignored);
        removeFile(picturePath);
        setError(error, filled("The film catalogue could not be saved: %1", reason));
        return nullptr;
    }
    // The notification carries the new film.
    NotificationCenter::defaultCenter().post(notification::filmCatalogueHasChanged, film);
    return film;
}

FilmRef CustomFilms::importLookFromFile(const std::string& path, const Request& request, std::string* error) {
    // The cheap checks first: a taken name need not wait for a large file.
    if (std::string refusal = checkRequest(request); !refusal.empty()) {
        setError(error, refusal);
        return nullptr;
    }
    std::string reason;
    // LutImport's reason is passed on unchanged as the error text.
    BitmapRef picture = LutImport::lookupPictureFromFile(path, &reason);
    if (!picture) {
        setError(error, reason);
        return nullptr;
    }
    // addCustomFilm checks the request again under the lock.
    return addCustomFilm(picture, request, error);
}

bool CustomFilms::removeCustomFilm(int filmId, std::string* error) {
    FilmEngine& engine = FilmEngine::getInstance();
    CatalogueLock lock;
    // The merge comes before the lookup, so a film added by another run can also be removed here.
    mergeCustomFilmsFromDisk(engine, readList());
    FilmRef film = engine.getFilmWithId(filmId);
    if (!film) {
        setError(error, filled("There is no film %1.", std::to_string(filmId)));
        return false;
    }
    if (!isCustom(film)) {
        setError(error, filled("\"%1\" is one of the program's own films; only custom films can be removed.",
                               film->getFilmName()));
        return false;
    }
    // The index is kept so that a failed save can put the film back in the same place.
    const int index = engine.removeFilmWithId(filmId);
    std::string reason;
    if (!engine.saveXML(&reason)) {
        engine.insertFilm(film, index);
        setError(error, filled("The film catalogue could not be saved: %1", reason));
        return false;
    }
    // The list is read again while the lock is still held.
    FilmList list = readList();
    list.films.erase(std::remove_if(list.films.begin(), list.films.end(),
                                    [&](const FilmRef& f) { return f->getFilmId() == filmId; }),
                     list.films.end());
    // The id stays taken.
    list.nextId = std::max(list.nextId, filmId + 1);
    // A failure here is only logged: the catalogue is already saved without the film, so the
    // removal still counts as done.
    if (!writeList(list, &reason)) Log::message("Cannot update " + listPath() + ": " + reason);
    // The look itself stays: edits saved with the film name it by id and
    // still develop with it (its id is never given again).

    if (film->getFavorite()) NotificationCenter::defaultCenter().post(notification::filmHasChangedFavorite);
    NotificationCenter::defaultCenter().post(notification::filmCatalogueHasChanged);
    return true;
}

FilmRef CustomFilms::findCustomFilm(const std::string& idOrName, std::string* error) {
    const std::string wanted = lower(trimmed(idOrName));
    // A numeric argument is compared as text with the id: "0012" does not match film 12, because
    // std::to_string gives "12".
    const bool numeric = !wanted.empty() && std::all_of(wanted.begin(), wanted.end(), ::isdigit);
    for (const FilmRef& film : FilmEngine::getInstance().getAllFilms()) {
        if (!isCustom(film)) continue;
        if (numeric ? std::to_string(film->getFilmId()) == wanted
                    : lower(film->getFilmName()) == wanted || lower(film->getManufacturer() + " " + film->getFilmName()) == wanted)
            return film;
    }
    // The error tells apart a number that belongs to one of the program's own films from a name
    // that matches nothing.
    if (numeric && FilmEngine::getInstance().getFilmWithId(leadingInt(wanted)))
        setError(error, filled("Film %1 is one of the program's own films; only custom films can be removed.", wanted));
    else
        setError(error, filled("There is no custom film \"%1\".", idOrName));
    return nullptr;
}

// The result says whether the set of custom ids changed. Sorting first means a change in order
// alone counts as no change.
bool CustomFilms::refreshFromDisk() {
    FilmEngine& engine = FilmEngine::getInstance();
    std::vector<int> before;
    for (const FilmRef& film : engine.getAllFilms())
        if (isCustom(film)) before.push_back(film->getFilmId());
    {
        // The lock is released at the end of this block, before the notifications are posted.
        CatalogueLock lock;
        mergeCustomFilmsFromDisk(engine, readList());
    }
    std::vector<int> after;
    for (const FilmRef& film : engine.getAllFilms())
        if (isCustom(film)) after.push_back(film->getFilmId());
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    if (before == after) return false;
    NotificationCenter::defaultCenter().post(notification::filmHasChangedFavorite);
    NotificationCenter::defaultCenter().post(notification::filmCatalogueHasChanged);
    return true;
}

bool CustomFilms::saveCatalogue(FilmEngine& engine, std::string* error) {
    CatalogueLock lock;
    // The merge before saving keeps this save from wiping out films that other runs added, or
    // bringing back ones they removed.
    mergeCustomFilmsFromDisk(engine, readList());
    return engine.saveXML(error);
}

void CustomFilms::reconcile(std::vector<FilmRef>& films) {
    // A look deleted behind the program's back leaves a film that cannot develop.
    films.erase(std::remove_if(films.begin(), films.end(),
                               [](const FilmRef& film) {
                                   if (!isCustom(film) || fileExists(lookupPicturePath(film->getFilmId())))
                                       return false;
                                   Log::message("The look of the custom film \"" + film->getFilmName() +
                                                "\" is missing; the film is left out");
                                   return true;
                               }),
                films.end());
    // Without a list file there is nothing to bring back.
    if (!fileExists(listPath())) return;
    for (const FilmRef& listed : readList().films) {
        const bool present = std::any_of(films.begin(), films.end(),
                                         [&](const FilmRef& f) { return f->getFilmId() == listed->getFilmId(); });
        // A film missing from the vector comes back only if its picture is still on disk.
        if (present || !fileExists(lookupPicturePath(listed->getFilmId()))) continue;
        Log::message("The custom film \"" + listed->getFilmName() + "\" was missing from the catalogue and is back");
        films.push_back(listed);
    }
}

} // namespace halvane
