#pragma once

#include <functional>
#include <string>

namespace halvane {

// The localisation table, keyed by the English text. The core answers the key
// itself; the desktop program installs its translator.
std::string localized(const std::string& english);
void setTranslator(std::function<std::string(const std::string&)> translator);

// The language the program's texts are shown in: "en", "sv" or "zh_CN" once
// the desktop program has chosen one, empty before (tools and core tests).
std::string chosenLanguage();
void setChosenLanguage(const std::string& language);

} // namespace halvane
