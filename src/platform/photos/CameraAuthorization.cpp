#include "platform/photos/CameraAuthorization.h"

#include <memory>
#include <mutex>

#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/photos/StateFile.h"

namespace halvane {

namespace {

constexpr const char* kStatusKey = "cameraAuthorization";

std::mutex& promptMutex() {
    static std::mutex m;
    return m;
}
CameraAuthorization::Prompt& prompt() {
    static CameraAuthorization::Prompt p;
    return p;
}

} // namespace

void CameraAuthorization::setPrompt(Prompt p) {
    std::lock_guard<std::mutex> lock(promptMutex());
    prompt() = std::move(p);
}

AuthorizationStatus CameraAuthorization::authorizationStatus() {
    auto stored = StateFile::value(kStatusKey);
    if (!stored) return AuthorizationStatus::NotDetermined;
    if (*stored == "authorized") return AuthorizationStatus::Authorized;
    if (*stored == "denied") return AuthorizationStatus::Denied;
    Log::format("Unknown camera access answer \"%s\" in the state file", stored->c_str());
    return AuthorizationStatus::NotDetermined;
}

void CameraAuthorization::reset() { StateFile::removeValue(kStatusKey); }

void CameraAuthorization::setAnswer(bool granted) { StateFile::setValue(kStatusKey, granted ? "authorized" : "denied"); }

void CameraAuthorization::requestAccess(std::function<void(bool)> handler) {
    auto deliver = [handler](bool granted) {
        if (handler) Dispatch::main([handler, granted] { handler(granted); });
    };
    const AuthorizationStatus now = authorizationStatus();
    Prompt ask;
    {
        std::lock_guard<std::mutex> lock(promptMutex());
        ask = prompt();
    }
    if (now != AuthorizationStatus::NotDetermined || !ask) {
        if (!ask && now == AuthorizationStatus::NotDetermined)
            Log::message("Camera access: no one to ask, access not granted");
        deliver(now == AuthorizationStatus::Authorized);
        return;
    }
    auto answered = std::make_shared<std::once_flag>();
    ask([deliver, answered](bool granted) {
        std::call_once(*answered, [&] {
            StateFile::setValue(kStatusKey, granted ? "authorized" : "denied");
            deliver(granted);
        });
    });
}

} // namespace halvane
