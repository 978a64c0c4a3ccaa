#include "platform/Localization.h"

#include <mutex>

namespace halvane {

namespace {
std::mutex& translatorMutex() {
    static std::mutex m;
    return m;
}
std::function<std::string(const std::string&)>& translatorSlot() {
    static std::function<std::string(const std::string&)> t;
    return t;
}
std::string& languageSlot() {
    static std::string language;
    return language;
}
} // namespace

std::string localized(const std::string& english) {
    std::lock_guard<std::mutex> lock(translatorMutex());
    return translatorSlot() ? translatorSlot()(english) : english;
}

void setTranslator(std::function<std::string(const std::string&)> translator) {
    std::lock_guard<std::mutex> lock(translatorMutex());
    translatorSlot() = std::move(translator);
}

std::string chosenLanguage() {
    std::lock_guard<std::mutex> lock(translatorMutex());
    return languageSlot();
}

void setChosenLanguage(const std::string& language) {
    std::lock_guard<std::mutex> lock(translatorMutex());
    languageSlot() = language;
}

} // namespace halvane
