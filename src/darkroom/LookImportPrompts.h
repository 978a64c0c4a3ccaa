#pragma once

#include <functional>
#include <optional>
#include <string>

#include "film/CustomFilms.h"

namespace halvane {

// What the user chose to import: the lookup file and how to list it.
struct LookImportChoice {
    std::string path;
    CustomFilms::Request request;
};

// The questions around custom films, as replaceable prompts in the manner of
// the access questions: by default desktop dialogs over the active window
// (a file dialog, then name, group and ISO; a yes/no box; a message box),
// and in tests whatever answers they install.
class LookImportPrompts {
public:
    using ImportReply = std::function<void(std::optional<LookImportChoice>)>;
    using ImportPrompt = std::function<void(ImportReply reply)>;
    using ConfirmPrompt =
        std::function<void(const std::string& text, const std::string& detail, std::function<void(bool)> reply)>;
    using Notice = std::function<void(const std::string& text, const std::string& detail)>;

    // An empty prompt puts the desktop dialog back.
    static void setImportPrompt(ImportPrompt prompt);
    static void setConfirmPrompt(ConfirmPrompt prompt);
    static void setNotice(Notice notice);

    // Asks for a lookup, reads it off the main thread and lists it as a
    // custom film; what went wrong, or where the film went, is told. `done`
    // runs on the main thread with the film, or nothing.
    static void importLook(std::function<void(FilmRef)> done = {});
    // Asks, then takes the custom film away; `done` with true when it was
    // removed.
    static void removeFilm(const FilmRef& film, std::function<void(bool)> done = {});
    // Tells the user something, through the notice.
    static void tell(const std::string& text, const std::string& detail);
};

} // namespace halvane
