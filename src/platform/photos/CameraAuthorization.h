#pragma once

#include <functional>

#include "platform/photos/LibraryAuthorization.h"

namespace halvane {

// Access to the camera, granted once like the library's: an injectable prompt
// (allow / don't allow), the answer kept in the state file.
class CameraAuthorization {
public:
    using Prompt = std::function<void(std::function<void(bool granted)> reply)>;

    static void setPrompt(Prompt prompt);
    static AuthorizationStatus authorizationStatus();
    // The handler runs on the main queue with whether access is granted.
    static void requestAccess(std::function<void(bool granted)> handler);
    // The user answered on the program's own explanation page: kept as the
    // prompt's answer would be, with no question put.
    static void setAnswer(bool granted);
    static void reset();
};

} // namespace halvane
