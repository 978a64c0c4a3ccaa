#include "platform/photos/LibraryAuthorization.h"

#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include <QStandardPaths>

#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/photos/StateFile.h"

namespace halvane {

namespace {

constexpr const char* kStatusKey = "photoLibraryAuthorization";
constexpr const char* kRootKey = "photoLibraryRoot";

std::mutex& promptMutex() {
    static std::mutex m;
    return m;
}
LibraryAuthorization::Prompt& prompt() {
    static LibraryAuthorization::Prompt p;
    return p;
}

bool usableFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::access(path.c_str(), R_OK | X_OK) == 0;
}

} // namespace

void LibraryAuthorization::setPrompt(Prompt p) {
    std::lock_guard<std::mutex> lock(promptMutex());
    prompt() = std::move(p);
}

std::string LibraryAuthorization::defaultPicturesFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (folder.isEmpty()) {
        const char* home = std::getenv("HOME");
        return std::string(home && *home ? home : "/tmp") + "/Pictures";
    }
    return folder.toStdString();
}

std::string LibraryAuthorization::libraryRoot() {
    auto chosen = StateFile::value(kRootKey);
    if (chosen && !chosen->empty() && chosen->front() == '/') return *chosen;
    return defaultPicturesFolder();
}

AuthorizationStatus LibraryAuthorization::authorizationStatus() {
    auto stored = StateFile::value(kStatusKey);
    if (!stored) return AuthorizationStatus::NotDetermined;
    if (*stored == "denied") return AuthorizationStatus::Denied;
    if (*stored == "authorized") {
        return usableFolder(libraryRoot()) ? AuthorizationStatus::Authorized : AuthorizationStatus::Restricted;
    }
    Log::format("Unknown library access answer \"%s\" in the state file", stored->c_str());
    return AuthorizationStatus::NotDetermined;
}

void LibraryAuthorization::reset() {
    StateFile::removeValue(kStatusKey);
    StateFile::removeValue(kRootKey);
}

void LibraryAuthorization::requestAuthorization(std::function<void(AuthorizationStatus)> handler) {
    auto deliver = [handler](AuthorizationStatus status) {
        if (handler) Dispatch::main([handler, status] { handler(status); });
    };
    const AuthorizationStatus now = authorizationStatus();
    Prompt ask;
    {
        std::lock_guard<std::mutex> lock(promptMutex());
        ask = prompt();
    }
    if (now != AuthorizationStatus::NotDetermined || !ask) {
        if (!ask && now == AuthorizationStatus::NotDetermined)
            Log::message("Library access: no one to ask, access not granted");
        deliver(now);
        return;
    }
    auto answered = std::make_shared<std::once_flag>();
    ask([deliver, answered](LibraryAccessAnswer answer) {
        std::call_once(*answered, [&] {
            switch (answer.choice) {
            case LibraryAccessAnswer::Choice::ChooseFolder:
                if (answer.folder.empty() || answer.folder.front() != '/' || !usableFolder(answer.folder)) {
                    Log::format("Library access: %s cannot be used as the library", answer.folder.c_str());
                    deliver(AuthorizationStatus::NotDetermined);
                    return;
                }
                StateFile::setValue(kRootKey, answer.folder);
                StateFile::setValue(kStatusKey, "authorized");
                break;
            case LibraryAccessAnswer::Choice::Allow: {
                StateFile::removeValue(kRootKey);
                const std::string folder = defaultPicturesFolder();
                std::string error;
                if (!makeDirectories(folder, &error))
                    Log::format("Library access: cannot make %s: %s", folder.c_str(), error.c_str());
                StateFile::setValue(kStatusKey, "authorized");
                break;
            }
            case LibraryAccessAnswer::Choice::DontAllow:
                StateFile::setValue(kStatusKey, "denied");
                break;
            }
            deliver(authorizationStatus());
        });
    });
}

} // namespace halvane
