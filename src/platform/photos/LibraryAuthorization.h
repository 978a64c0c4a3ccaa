#pragma once

#include <functional>
#include <string>

namespace halvane {

// The platform's authorisation codes (0 not yet decided ... 3 authorised).
enum class AuthorizationStatus { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };

// The user's answer to the library access question.
struct LibraryAccessAnswer {
    enum class Choice { Allow, ChooseFolder, DontAllow };
    Choice choice = Choice::DontAllow;
    std::string folder; // for ChooseFolder: an absolute path
};

// Access to the photo library, granted once: the question is put through an
// injectable prompt (the desktop program shows a dialog: allow, choose another
// folder, don't allow) and the answer is kept in the state file. The library
// is the user's Pictures folder unless another was chosen. A library folder
// that cannot be used (not a folder, unreadable) reports Restricted.
class LibraryAuthorization {
public:
    // Asked with a function to call once with the answer (on any thread).
    using Prompt = std::function<void(std::function<void(LibraryAccessAnswer)> reply)>;

    static void setPrompt(Prompt prompt);

    static AuthorizationStatus authorizationStatus();

    // Puts the question when none was answered yet; the handler runs on the
    // main queue with the resulting status.
    static void requestAuthorization(std::function<void(AuthorizationStatus)> handler);

    // The library's root: the chosen folder, else the XDG Pictures folder.
    static std::string libraryRoot();
    static std::string defaultPicturesFolder();

    // Forgets the answer (the question is put again next time).
    static void reset();
};

} // namespace halvane
