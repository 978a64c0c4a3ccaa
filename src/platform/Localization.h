#pragma once

#include <functional>
#include <string>

namespace halvane {

// The localisation table, keyed by the English text. The core answers the key
// itself; the desktop program installs its translator.
std::string localized(const std::string& english);
void setTranslator(std::function<std::string(const std::string&)> translator);

} // namespace halvane
